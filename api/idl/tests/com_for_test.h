// A COM base as a platform layer would declare it, to check that the
// interface header builds on a COM layer named at configure time.
#pragma once

#include <cstdint>

namespace testcom {
struct Guid {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
}  // namespace testcom

typedef std::int32_t HRESULT;
typedef std::uint32_t ULONG;
typedef char* LPSTR;
typedef char16_t* LPWSTR;
typedef testcom::Guid GUID;
typedef GUID IID;

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IEnumString : public IUnknown {
    virtual HRESULT Next(ULONG celt, char16_t** rgelt, ULONG* pceltFetched) = 0;
};
