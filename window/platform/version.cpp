#include "version.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace varnok {

VersionNumbers GetVersionNumbers() {
#ifdef _WIN32
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
  if (length == 0 || length == std::size(path)) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) ||
      infoSize < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  return {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
          HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
#else
  // Without version resources, the build stamps the project's version in.
  return {VARNOK_VERSION_MAJOR, VARNOK_VERSION_MINOR, VARNOK_VERSION_PATCH, VARNOK_VERSION_TWEAK};
#endif
}

QString GetVersionText(const VersionNumbers& numbers) {
  return QStringLiteral("%1.%2.%3  (Build %4)")
      .arg(numbers.major)
      .arg(numbers.minor)
      .arg(numbers.release)
      .arg(numbers.build);
}

}  // namespace varnok
