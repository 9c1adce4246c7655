/*
 * Reads the version resource of the running test executable and checks its fixed version numbers
 * and its string table entries for the product's names and version.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> own_version_info() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A size of zero means no version resource; the vector is then cleared so the test fails on an
  // empty result.
  DWORD size = GetFileVersionInfoSizeW(path, nullptr);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, info.data())) info.clear();
  return info;
}

TEST(VersionResource, CarriesTheProductsNamesAndVersion) {
  std::vector<BYTE> info = own_version_info();
  ASSERT_FALSE(info.empty());

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG puts its first argument in the low word, so these pairs read as 0.1 and 10.0,
  // matching the string version 0.1.10.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 10));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 10));

  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  };
  for (Case c : {Case{L"CompanyName", L"telv"}, Case{L"FileDescription", L"telv"},
                 Case{L"ProductName", L"telv"}, Case{L"FileVersion", L"0.1.10"},
                 Case{L"ProductVersion", L"0.1.10"}}) {
    // The key names one language and code page block under StringFileInfo; a value missing from
    // that block fails the query.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + c.name;
    wchar_t* value = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        << key.size();
    EXPECT_EQ(std::wstring(value), c.value);
  }
}

}  // namespace
