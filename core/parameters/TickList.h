#pragma once

#include <cstddef>

// Tick lists are built by Parameter::buildDefaultTicks and Parameter::parseTicks
// (TickList.cpp). Their texts come from a user-editable file, so a list never
// grows beyond this many ticks: a text that would build more ends there. The
// largest built-in list (":::1.0" on the make-up gain, whose first step is
// 1/7200 of the travel) has 7201 ticks.
namespace TickList
{
    constexpr std::size_t maxTicks = 10000;
}
