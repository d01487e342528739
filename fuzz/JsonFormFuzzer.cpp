// libFuzzer target over the JSON form: FromJson refuses a text with a JsonFormError or gives a
// description whose JSON form reads back to the same description, and is stable.
#include <Tarvek/Formats.h>
#include <Tarvek/Inspect/JsonForm.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "JsonFormFuzzer: %s\n", what);
  std::abort();
}

// The blob's bytes, or nothing for no blob.
std::optional<std::string> Bytes(const boost::intrusive_ptr<Tarvek::IBlob>& blob) {
  if (!blob) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  boost::intrusive_ptr<Tarvek::Conf::IFormatCodec> description;
  try {
    description = Tarvek::Conf::FromJson(text);
  } catch (const Tarvek::Conf::JsonFormError&) {
    return 0;  // refused, as documented
  }
  if (!description) Broken("FromJson returned null without an error");
  const std::string form = Tarvek::Conf::ToJson(description);
  const auto again = Tarvek::Conf::FromJson(form);
  if (!again->Compare(description)) Broken("the round trip changed the property tree");
  if (again->GetCodecType() != description->GetCodecType()) Broken("the round trip changed kind");
  if (again->GetInternalProperties() != description->GetInternalProperties() ||
      Bytes(again->GetPrivateData()) != Bytes(description->GetPrivateData())) {
    Broken("the round trip changed the runtime entries or the private data");
  }
  if (Tarvek::Conf::ToJson(again) != form) Broken("the JSON form is not stable");
  if (description->GetRefCount() != 1 || again->GetRefCount() != 1) Broken("a reference left");
  return 0;
}
