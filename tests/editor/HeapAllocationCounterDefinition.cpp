// The one definition of the allocation counter for the editor test executable.
#include "support/HeapAllocationCounter.h"

VLK_DEFINE_HEAP_ALLOCATION_COUNTER
