// Inputs the mail tests build byte by byte: small Compound Files (a header,
// one FAT sector and a directory of two sectors whose entries carry the
// names given), and compressed bodies that break off with a reference to
// bytes not written yet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrvl::mail::test {

// A version 3 Compound File (512-byte sectors): sector 0 the FAT, the
// directory in sectors 1 and 2 (four entries each: the root, then up to
// seven streams named as given), chained through the FAT unless `loop`
// makes sector 1 point to itself. shift is the sector size's power of two
// as the header states it.
std::string MakeCompoundFile(const std::vector<std::string>& names, bool loop = false, unsigned shift = 9);

// A compressed ("LZFu") body holding rtf as literals, then a reference to
// the last ring position, which is not written yet: a decoder keeps rtf and
// stops there. The header's sizes and CRC are right. rtf is shorter than
// the ring (3800 bytes at most).
std::string CompressedWithBadReference(std::string_view rtf);

} // namespace qrvl::mail::test
