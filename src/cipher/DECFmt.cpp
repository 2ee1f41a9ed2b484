/*
 * Provides the copy format, whose class reference encodes and decodes by copying the bytes
 * unchanged and accepts any non-negative length as valid.
 */
#include "cipher/DECFmt.h"

namespace dec {
namespace {

std::string copyBytes(const void* value, std::int32_t count)
{
    // A zero or negative count gives an empty string without reading from value.
    if (count <= 0)
        return {};
    return std::string(static_cast<const char*>(value), static_cast<std::size_t>(count));
}

class FormatCopyClass final : public TDECFormatClass
{
public:
    FormatCopyClass() : TDECFormatClass("TFormat_Copy") {}
    std::unique_ptr<TDECObject> Create() const override { return std::make_unique<TFormat_Copy>(); }
    std::string DoEncode(const void* value, std::int32_t count) const override
    {
        return copyBytes(value, count);
    }
    std::string DoDecode(const void* value, std::int32_t count) const override
    {
        return copyBytes(value, count);
    }
    bool DoIsValid(const void*, std::int32_t count) const override { return count >= 0; }
};

} // namespace

const TDECFormatClass& TFormat_Copy::ClassInfo()
{
    // A single class reference, built on first use and shared by all callers.
    static const FormatCopyClass info;
    return info;
}

} // namespace dec
