/*
 * Builds a small PDF in memory in three steps: the text drawing commands, then the five numbered
 * objects with their byte offsets noted, then the cross-reference table and trailer that need
 * those offsets.
 */
#include "endpoints/pdf_text_page.h"

#include <cstdio>

namespace tellumo::devserver::endpoints {

namespace {

// Parentheses and backslashes delimit or escape a PDF string, so they get a backslash: `a(b`
// becomes `(a\(b)`.
std::string pdfPageLiteral(const std::string& text) {
  std::string out = "(";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      out += '?';
    } else {
      out += c;
    }
  }
  return out + ")";
}

}  // namespace

std::string pdfTextPage(const std::vector<std::string>& lines) {
  std::string content = "BT\n/F1 20 Tf\n72 720 Td\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // `Td` moves relative to the start of the line before, so the baselines lie at 720, 686, 668
    // and so on.
    if (i == 1) content += "/F1 12 Tf\n0 -34 Td\n";
    else if (i > 1) content += "0 -18 Td\n";
    content += pdfPageLiteral(lines[i]) + " Tj\n";
  }
  content += "ET\n";

  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
      "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[24];
    // Each entry must be exactly 20 bytes, including the blank before the newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
  pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace tellumo::devserver::endpoints
