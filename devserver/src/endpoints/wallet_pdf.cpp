/*
 * Builds a small PDF in memory by hand, without a library. The lines become escaped text in a
 * content stream, the stream is wrapped in five fixed objects, and the byte position of each
 * object is noted while writing, because the table at the end must point at them exactly.
 */
#include "endpoints/wallet_pdf.h"

#include <cstdio>

namespace tellumo::devserver::endpoints {

namespace {

// Brackets and backslashes would end or alter a PDF string, so they are escaped: "a(b)" becomes
// "(a\(b\))". A two-byte "é" yields a single "?".
std::string pdfLiteral(const std::string& text) {
  std::string out = "(";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else if ((byte & 0xC0) != 0x80) {
      // One mark per character: UTF-8 continuation bytes add none.
      out += '?';
    }
  }
  return out + ")";
}

}  // namespace

std::string walletPdf(const std::vector<std::string>& lines) {
  // The ' operator moves down by the 18-point leading before it draws, so the first line sits at
  // 760 - 18 = 742.
  std::string content = "BT\n/F1 14 Tf\n72 760 Td\n18 TL\n";
  for (const std::string& line : lines) content += pdfLiteral(line) + " '\n";
  content += "ET\n";

  // An object's number is its index plus one, and references such as "5 0 R" rely on this order.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
      ">> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Must be taken before the object is appended, so that it points at its first byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[24];
    // Table entries must be exactly 20 bytes, hence the zero padding and the space before the line
    // break.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace tellumo::devserver::endpoints
