/*
 * Turns two equal-length float channels into a complete Ogg Vorbis file in memory. Samples pass
 * through three layers: the analysis state cuts them into blocks, the bitrate manager turns blocks
 * into packets, and the Ogg stream gathers packets into pages, which are appended to the output.
 * The inner loops drain what is ready before more samples go in, and the library states are
 * cleared in reverse order of their setup.
 */
#include "content/sound/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

constexpr int STREAM_SERIAL = 0x444d5247;   // any fixed value; a random one would change the bytes
constexpr size_t BLOCK = 4096;              // samples handed to the encoder at a time

// The page only points into the stream's own buffers, which later calls on the stream may
// overwrite, so both parts are copied out at once.
void AppendPage(const ogg_page& page, std::vector<uint8_t>& bytes) {
  bytes.insert(bytes.end(), page.header, page.header + page.header_len);
  bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

}  // namespace

bool EncodeOggVorbis(const std::vector<float>& left, const std::vector<float>& right, int sampleRate, float quality,
                     std::vector<uint8_t>& bytes) {
  // Both early returns leave bytes as the caller passed it; it is cleared only once the encoder
  // has accepted the rate and quality.
  if (left.size() != right.size() || left.empty()) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, sampleRate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Dunmarrow");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, STREAM_SERIAL);

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  bytes.clear();
  // The headers end on a page of their own, as players expect.
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, bytes);

  size_t done = 0;
  bool finished = false;
  while (!finished) {
    if (done < left.size()) {
      const size_t count = std::min(BLOCK, left.size() - done);
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      std::copy(left.begin() + done, left.begin() + done + count, buffer[0]);
      std::copy(right.begin() + done, right.begin() + done + count, buffer[1]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    } else {
      // A count of zero makes the encoder release its buffered tail and mark the last packet. 5000
      // samples thus take three passes: 4096, 904, then 0.
      vorbis_analysis_wrote(&dsp, 0);   // end of stream
      finished = true;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(page, bytes);
      }
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, bytes);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}
