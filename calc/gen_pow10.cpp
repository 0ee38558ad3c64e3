// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the table of the extended values nearest to 10^0 .. 10^4932 as
// hexadecimal literals, so the compiler takes them bit for bit.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const int last = std::numeric_limits<long double>::max_exponent10;
  for (int k = 0; k <= last; ++k) {
    // "1eK" has no decimal point, so the reading is the same in every locale.
    const std::string text = "1e" + std::to_string(k);
    const long double value = std::strtold(text.c_str(), nullptr);
    std::fprintf(out, "%LaL,\n", value);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
