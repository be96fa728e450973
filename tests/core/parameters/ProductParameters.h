/*
 * Wraps each table entry in a named factory that returns a freshly built Parameter through a
 * base-class pointer. Every call builds a new object, so a test that changes one instance with
 * setSkew, setMinMax or setValue leaves all later calls untouched. Tests reach type-specific
 * behaviour only through Parameter's virtual interface. The factory names fit directly into the
 * tests' std::function case tables.
 */
#pragma once

// The product's parameters that carry built-in tick lists, taken from the
// product's own parameter table, so the parameter tests exercise the laws and
// texts exactly as the product uses them.

#include "core/parameters/BooleanParameter.h"
#include "core/parameters/DecibelParameter.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/FrequencyParameter.h"
#include "core/parameters/Parameter.h"
#include "core/parameters/RatioParameter.h"
#include "core/parameters/TimeParameter.h"
#include "product/ProductParameterTable.h"

#include <memory>

namespace ProductParameters
{
    // Every factory has the same shape: it passes the table's id for its parameter to
    // createParameter and hands ownership to the caller. A new factory needs only the matching id.
    inline std::unique_ptr<Parameter> threshold() { return ProductParameterTable::createParameter (ProductParameterTable::threshold); }
    inline std::unique_ptr<Parameter> peakCrest() { return ProductParameterTable::createParameter (ProductParameterTable::peakCrest); }
    inline std::unique_ptr<Parameter> softKnee() { return ProductParameterTable::createParameter (ProductParameterTable::softKnee); }
    inline std::unique_ptr<Parameter> ratio() { return ProductParameterTable::createParameter (ProductParameterTable::ratio); }
    inline std::unique_ptr<Parameter> attack() { return ProductParameterTable::createParameter (ProductParameterTable::attack); }
    inline std::unique_ptr<Parameter> releasePeak() { return ProductParameterTable::createParameter (ProductParameterTable::releasePeak); }
    inline std::unique_ptr<Parameter> releaseRms() { return ProductParameterTable::createParameter (ProductParameterTable::releaseRms); }
    // Built from the table like the rest, though its law ignores skew points, as the round-trip
    // tests check.
    inline std::unique_ptr<Parameter> makeUp() { return ProductParameterTable::createParameter (ProductParameterTable::makeUp); }
    inline std::unique_ptr<Parameter> dryMix() { return ProductParameterTable::createParameter (ProductParameterTable::dryMix); }
    inline std::unique_ptr<Parameter> dryWet() { return ProductParameterTable::createParameter (ProductParameterTable::dryWet); }
    inline std::unique_ptr<Parameter> dryMixMode() { return ProductParameterTable::createParameter (ProductParameterTable::dryMixMode); }
    inline std::unique_ptr<Parameter> outGain() { return ProductParameterTable::createParameter (ProductParameterTable::outGain); }
    inline std::unique_ptr<Parameter> keyHPFrequency() { return ProductParameterTable::createParameter (ProductParameterTable::keyHPFrequency); }
    inline std::unique_ptr<Parameter> keyHPSlope() { return ProductParameterTable::createParameter (ProductParameterTable::keyHPSlope); }
    inline std::unique_ptr<Parameter> keyStereoDiff() { return ProductParameterTable::createParameter (ProductParameterTable::keyStereoDiff); }
    inline std::unique_ptr<Parameter> delta() { return ProductParameterTable::createParameter (ProductParameterTable::delta); }
    inline std::unique_ptr<Parameter> grDispScale() { return ProductParameterTable::createParameter (ProductParameterTable::grDispScale); }
    inline std::unique_ptr<Parameter> quality() { return ProductParameterTable::createParameter (ProductParameterTable::quality); }
    inline std::unique_ptr<Parameter> mode() { return ProductParameterTable::createParameter (ProductParameterTable::mode); }
    inline std::unique_ptr<Parameter> grDispMode() { return ProductParameterTable::createParameter (ProductParameterTable::grDispMode); }
}
