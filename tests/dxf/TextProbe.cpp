// Reads drawing text values and prints the host's text of each, for
// text_against_ezdxf.py, which reads the same values with ezdxf. One value
// a line: its kind ("T" TEXT, "M" MTEXT) and its bytes in hexadecimal;
// one answer a line: the host's bytes in hexadecimal. The values are
// decoded as a code page 1252 drawing's.
#include "scenario/dxf/DxfText.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return bytes;
}

}  // namespace

int main()
{
    host::dxf::TextCoding coding;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2)
            continue;
        const host::dxf::TextValue value = host::dxf::DecodeText(FromHex(line.substr(2)), line[0] == 'M', coding);
        for (unsigned char c : value.host)
            std::printf("%02x", c);
        std::printf("\n");
    }
    return 0;
}
