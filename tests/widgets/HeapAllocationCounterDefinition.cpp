#include "support/HeapAllocationCounter.h"

// The one definition of the allocation counter for the widget test program.
VLK_DEFINE_HEAP_ALLOCATION_COUNTER
