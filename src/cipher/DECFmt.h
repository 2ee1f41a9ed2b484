// Format classes turn raw result bytes into byte strings. A format is used as a class, never as
// an instance: its class reference carries the class-level operations.
#pragma once

#include "cipher/DECUtil.h"

#include <cstdint>
#include <string>

namespace dec {

class TDECFormat : public TDECObject
{
};

// Class reference of a format class, with its class-level operations.
class TDECFormatClass : public DECClassInfo
{
public:
    using DECClassInfo::DECClassInfo;
    virtual std::string DoEncode(const void* value, std::int32_t count) const = 0;
    virtual std::string DoDecode(const void* value, std::int32_t count) const = 0;
    virtual bool DoIsValid(const void* value, std::int32_t count) const = 0;

    std::string Encode(const void* value, std::int32_t count) const { return DoEncode(value, count); }
};

// The default format: bytes copied unchanged.
class TFormat_Copy final : public TDECFormat
{
public:
    static const TDECFormatClass& ClassInfo();
    const DECClassInfo& ClassType() const override { return ClassInfo(); }
};

} // namespace dec
