/*
 * Stretches every layer over the plot's whole area on each resize.
 */
#include "widgets/Plot.h"

void Plot::resized()
{
    for (auto* layer : layers)
        layer->setBounds (0, 0, getWidth(), getHeight());
}
