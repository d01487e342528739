// Codec strings of streams encoded when the tests run (make-probe-media.sh --streaming) against the
// codecs attribute libavformat's DASH muxer wrote into each manifest.
#include <Tarvek/CodecString/CodecString.h>
#include <Tarvek/FFmpeg/Streams.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using namespace Tarvek;
namespace fs = std::filesystem;

TEST(CodecStringStreamsTest, AgreeWithDashManifest) {
  const fs::path media = TARVEK_STREAMING_MEDIA;
  int compared = 0;
  for (const char* codec : {"h264", "hevc", "vp9", "av1", "aac", "opus", "flac", "ac3", "eac3"}) {
    const fs::path manifest = media / codec / "stream.mpd";
    if (!fs::exists(manifest)) continue;  // no encoder for it in this libavcodec
    std::ifstream in(manifest);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t at = text.find("codecs=\"") + 8;
    const std::string dash = text.substr(at, text.find('"', at) - at);
    // The stream as libavformat's DASH reader gives it, described by the FFmpeg bridge.
    AVFormatContext* input = nullptr;
    ASSERT_GE(avformat_open_input(&input, manifest.c_str(), nullptr, nullptr), 0) << codec;
    avformat_find_stream_info(input, nullptr);
    const std::string ours =
        CodecString::GetCodecString(FFmpeg::DescribeStream(*input, 0).description);
    avformat_close_input(&input);
    // The muxer writes WebM's name for FLAC (MP4's sample entry is fLaC), and HEVC's sample entry
    // alone.
    const std::string entry = std::string(codec) == "hevc" ? ours.substr(0, ours.find('.')) : ours;
    EXPECT_EQ(entry, dash == "flac" ? "fLaC" : dash) << ours;
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no stream in " << media;
}

}  // namespace
