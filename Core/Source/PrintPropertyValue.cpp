// The core property library: the human-readable tree printer and its escaping of texts.
#include <charconv>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>

#include <Tarvek/Core/Interfaces/EscapedText.h>
#include <Tarvek/Core/Interfaces/Property.h>

namespace Tarvek {
namespace Core {
namespace {

// One node's line is put together in `line`, a buffer that serves every node, and written with one
// call: the stream's formatting flags (a width, hex or a grouping locale left by the caller) never
// reach the layout, and a tree costs one write a node.
void PrintNode(const Property& node, std::size_t depth, std::ostream& out, bool showTypes,
               bool recursive, std::string& line) {
  // The indentation goes into the line up to a screen's width, and beyond it straight to the
  // stream in pieces, so that no indent, however large, costs memory.
  static constexpr char kSpaces[] =
      "                                                                ";
  constexpr std::size_t kPiece = sizeof kSpaces - 1;
  std::size_t columns = 2 * depth;
  for (; columns > kPiece; columns -= kPiece) out.write(kSpaces, kPiece);
  line.assign(kSpaces, columns);
  if (node.GetName().empty()) {
    line += "<unnamed>";
  } else {
    AppendEscaped(line, node.GetName());
  }
  const PropertyTypes type = node.GetType();
  if (showTypes) {
    line += " (";
    line += PropertyTypeName(type);
    line += ')';
  }
  switch (type) {
    case PropertyTypeBool:
      line += node.GetBool() ? ": true" : ": false";
      break;
    case PropertyTypeInt64: {
      char digits[24];
      const std::to_chars_result end = std::to_chars(digits, std::end(digits), node.GetInt64());
      line += ": ";
      line.append(digits, end.ptr);
      break;
    }
    case PropertyTypeString:
      line += ": \"";
      AppendEscaped(line, node.GetString());
      line += '"';
      break;
    default:
      break;
  }
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  if (!recursive) return;
  for (const Property& child : node.GetChildren()) {
    PrintNode(child, depth + 1, out, showTypes, recursive, line);
  }
}

}  // namespace

void AppendEscaped(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
}

void PrintPropertyValue(const Property& property, int indent, std::ostream& out, bool showTypes,
                        bool recursive) {
  std::string line;
  line.reserve(128);
  PrintNode(property, indent < 0 ? 0 : static_cast<std::size_t>(indent), out, showTypes, recursive,
            line);
}

}  // namespace Core
}  // namespace Tarvek
