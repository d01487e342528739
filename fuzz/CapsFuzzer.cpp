// libFuzzer target over caps text: FromCapsString refuses a text with a CapsError or gives a
// description whose caps read back as the same description, but for the metadata.
#include <Tarvek/GStreamer/Caps.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gst_init(nullptr, nullptr);
  // GStreamer's registry and caches live until gst_deinit; freed at exit, they are no leak.
  std::atexit(gst_deinit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tarvek;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // caps text is a C string
  boost::intrusive_ptr<Conf::IFormatCodec> description;
  try {
    description = GStreamer::FromCapsString(text);
  } catch (const GStreamer::CapsError&) {
    return 0;
  }
  std::string again;
  try {
    again = GStreamer::ToCapsString(description);
  } catch (const GStreamer::CapsError&) {
    return 0;  // read, but not writable (a size beyond GStreamer's range, say)
  }
  const auto back = GStreamer::FromCapsString(again);
  // Fields kept under the metadata are read, not written: the rest must be the same.
  back->SetMetadata(description->GetMetadata());
  if (!back->Compare(description)) {
    std::fprintf(stderr, "CapsFuzzer: the description changed on its way through caps\n");
    std::abort();
  }
  return 0;
}
