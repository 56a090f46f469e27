/*
 * Takes one still picture of a window from a PipeWire stream. firstWindowFrame connects to the
 * remote, runs a main loop on the calling thread and returns when the Capture shared by the
 * callbacks has an outcome. The format event asks for mappable buffers with crop data; buffers
 * then go through pictureOf until one yields an image or an error. Stream and core errors and a
 * timeout end the loop too, while a repeating timer restarts a silent stream.
 */
#include "platform/portal/pipewire_frame.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wintext::portal {

namespace {

/// PipeWire is set up once per process, its logging off: the helper never writes to stderr.
void initialisePipeWire() {
  static std::once_flag once;
  std::call_once(once, [] {
    pw_init(nullptr, nullptr);
    pw_log_set_level(SPA_LOG_LEVEL_NONE);
  });
}

// The function is a template argument that must return void, which is why pw_core_disconnect,
// returning an int, needs the wrapper disconnectCore.
template <class T, void (*Destroy)(T*)>
struct PipeWireDestroy {
  void operator()(T* object) const { Destroy(object); }
};
using MainLoop = std::unique_ptr<pw_main_loop, PipeWireDestroy<pw_main_loop, pw_main_loop_destroy>>;
using Context = std::unique_ptr<pw_context, PipeWireDestroy<pw_context, pw_context_destroy>>;
void disconnectCore(pw_core* core) {
  pw_core_disconnect(core);
}
using Core = std::unique_ptr<pw_core, PipeWireDestroy<pw_core, disconnectCore>>;
using Stream = std::unique_ptr<pw_stream, PipeWireDestroy<pw_stream, pw_stream_destroy>>;

/// Where a picture's bytes sit in memory: which byte holds red and which blue.
bool redFirst(spa_video_format format) {
  // Formats other than these count as blue first, which fits the two others that formatParam
  // offers.
  return format == SPA_VIDEO_FORMAT_RGBx || format == SPA_VIDEO_FORMAT_RGBA;
}

/// One capture: the stream's events fill it until the picture or a failure is there.
struct Capture {
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_video_info_raw format{};
  // Set once format holds a parsed video format; onProcess passes buffers over until then.
  bool haveFormat = false;
  std::optional<Result<Image>> outcome;

  void finish(Result<Image> result) {
    // The first outcome stands: a timeout or disconnection that comes later cannot replace a
    // picture.
    if (outcome) return;
    outcome = std::move(result);
    pw_main_loop_quit(loop);
  }
};

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto* capture = static_cast<Capture*>(data);
  // A null param means that the format was cleared, not that a new one was agreed.
  if (param == nullptr || id != SPA_PARAM_Format) return;
  uint32_t mediaType = 0;
  uint32_t mediaSubtype = 0;
  if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
      mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
    return;
  if (spa_format_video_raw_parse(param, &capture->format) < 0) return;
  capture->haveFormat = true;

  // Buffers in memory this process can map (no GPU buffers), with the crop region attached.
  std::uint8_t buffer[1024];
  // The built objects lie in this array and params point into it, so it must outlive the update
  // call below.
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[2];
  // Each bit stands for a buffer type, so both kinds of memory are accepted. Memory passed as a
  // descriptor gets its address through PW_STREAM_FLAG_MAP_BUFFERS, set in firstWindowFrame.
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
      SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
  pw_stream_update_params(capture->stream, params, 2);
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto* capture = static_cast<Capture*>(data);
  if (state == PW_STREAM_STATE_ERROR)
    capture->finish(Error::failure(std::string("pipewire: stream failed: ") +
                                   (error ? error : "no reason given")));
  if (state == PW_STREAM_STATE_UNCONNECTED)
    capture->finish(Error::failure("pipewire: the stream was disconnected"));
}

/// The picture in `buffer`, cut to the crop region and then to its opaque part; nothing when the
/// buffer holds no picture (a buffer that carries only cursor data, say).
std::optional<Result<Image>> pictureOf(const Capture& capture, spa_buffer* buffer) {
  // Returning nothing lets the loop wait for another buffer, whereas an Error ends the capture.
  if (buffer->n_datas < 1) return std::nullopt;
  const spa_data& data = buffer->datas[0];
  if (data.data == nullptr || data.chunk == nullptr || data.chunk->size == 0 ||
      (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
    return std::nullopt;
  const int bufferWidth = int(capture.format.size.width);
  const int bufferHeight = int(capture.format.size.height);
  // A chunk without a positive stride is read as packed rows: 1920 pixels of 4 bytes make 7680.
  const std::int64_t stride = data.chunk->stride > 0 ? data.chunk->stride : 4 * bufferWidth;
  if (std::int64_t(data.chunk->offset) + stride * bufferHeight > std::int64_t(data.maxsize))
    return Error::failure("pipewire: a buffer smaller than its picture");

  int left = 0, top = 0, width = bufferWidth, height = bufferHeight;
  auto* crop = static_cast<spa_meta_region*>(
      spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
  if (crop != nullptr && spa_meta_region_is_valid(crop)) {
    left = std::clamp(crop->region.position.x, 0, bufferWidth);
    top = std::clamp(crop->region.position.y, 0, bufferHeight);
    // The crop is limited to what remains right of left and below top: in a buffer 1920 wide, a
    // region at x 1900 of width 100 keeps 20 columns.
    width = std::min(int(crop->region.size.width), bufferWidth - left);
    height = std::min(int(crop->region.size.height), bufferHeight - top);
  }
  if (width <= 0 || height <= 0) return std::nullopt;

  const auto* bytes = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
  const bool rgbOrder = redFirst(capture.format.format);
  std::vector<std::uint8_t> region(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // With left 10, top 2 and a stride of 7680, the first row starts 2 * 7680 + 40 = 15400 bytes
    // in. Input rows advance by the stride, output rows by the cropped width alone.
    const std::uint8_t* in = bytes + (top + y) * stride + left * 4;
    std::uint8_t* out = region.data() + std::size_t(y) * width * 4;
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = rgbOrder ? in[0] : in[2];
      out[1] = in[1];
      out[2] = rgbOrder ? in[2] : in[0];
      out[3] = in[3];
    }
  }
  PixelBox box = opaqueBox(region.data(), width, height);
  if (box.width == 0) return Error::failure("pipewire: the window's picture has no opaque pixel");
  if (!isAllowedImageSize(box.width, box.height))
    return Error::failure("pipewire: a picture of unusable size");
  std::vector<std::uint8_t> rgba(std::size_t(box.width) * box.height * 4);
  for (int y = 0; y < box.height; ++y)
    std::memcpy(rgba.data() + std::size_t(y) * box.width * 4,
                region.data() + (std::size_t(box.y + y) * width + box.x) * 4,
                std::size_t(box.width) * 4);
  return Image(box.width, box.height, std::move(rgba));
}

void onProcess(void* data) {
  auto* capture = static_cast<Capture*>(data);
  pw_buffer* buffer = pw_stream_dequeue_buffer(capture->stream);
  if (buffer == nullptr) return;
  if (capture->haveFormat && !capture->outcome) {
    std::optional<Result<Image>> picture = pictureOf(*capture, buffer->buffer);
    if (picture) capture->finish(std::move(*picture));
  }
  // A dequeued buffer must go back whether or not it was used, or the stream runs out of them. It
  // can be given back here because pictureOf has copied the pixels.
  pw_stream_queue_buffer(capture->stream, buffer);
}

void onCoreError(void* data, uint32_t id, int, int result, const char* message) {
  // Errors about other objects are passed over here; a failing stream reports through
  // onStateChanged.
  if (id != PW_ID_CORE) return;
  static_cast<Capture*>(data)->finish(
      Error::failure(std::string("pipewire: ") + (message ? message : spa_strerror(result))));
}

/// Asks the compositor for a picture again. GNOME draws a window into its stream when the stream
/// starts and then only when the window changes, and the first drawing is lost now and then (the
/// stream streams, no buffer comes): a stream that pauses and resumes starts again and gets one.
void onNudge(void* data, uint64_t) {
  auto* capture = static_cast<Capture*>(data);
  if (capture->outcome ||
      pw_stream_get_state(capture->stream, nullptr) != PW_STREAM_STATE_STREAMING)
    return;
  pw_stream_set_active(capture->stream, false);
  pw_stream_set_active(capture->stream, true);
}

void onTimeout(void* data, uint64_t) {
  static_cast<Capture*>(data)->finish(
      Error::failure("pipewire: the window's stream delivered no picture in time"));
}

const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  // PipeWire reads the version to know which callbacks the struct can hold; those left null are
  // not called.
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = onStateChanged;
  events.param_changed = onParamChanged;
  events.process = onProcess;
  return events;
}();

const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = onCoreError;
  return events;
}();

/// The formats asked for: 32-bit pixels in either byte order, any size and rate.
const spa_pod* formatParam(spa_pod_builder* builder) {
  const spa_rectangle smallest = SPA_RECTANGLE(1, 1);
  const spa_rectangle largest = SPA_RECTANGLE(32768, 32768);
  const spa_rectangle preferred = SPA_RECTANGLE(1920, 1080);
  const spa_fraction noRate = SPA_FRACTION(0, 1);
  const spa_fraction maxRate = SPA_FRACTION(1000, 1);
  const spa_fraction preferredRate = SPA_FRACTION(30, 1);
  // In the enumeration the first BGRx is the default and the four after it are the choices, hence
  // 5. The lowest rate, 0/1, admits streams of variable rate, which have no fixed frame interval.
  return static_cast<const spa_pod*>(spa_pod_builder_add_object(
      builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&preferred, &smallest, &largest),
      SPA_FORMAT_VIDEO_framerate,
      SPA_POD_CHOICE_RANGE_Fraction(&preferredRate, &noRate, &maxRate)));
}

}  // namespace

PixelBox opaqueBox(const std::uint8_t* rgba, int width, int height) {
  // The edges start inverted, so the first opaque pixel sets all four, and right stays at -1 when
  // there is none.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba + std::size_t(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      // Only full alpha counts, which leaves out a translucent shadow around the window.
      if (row[x * 4 + 3] != 255) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  // Both ends are inclusive, hence the 1: opaque pixels from x 10 to 17 and y 5 to 8 give the box
  // {10, 5, 8, 4}.
  return {left, top, right - left + 1, bottom - top + 1};
}

// Owns remoteFd from the call on: it is closed by hand until pw_context_connect_fd takes it over,
// which closes it on failure or with the core. The handles are destroyed in reverse order of
// declaration: the stream before its core, then the context and the loop.
Result<Image> firstWindowFrame(int remoteFd, std::uint32_t node,
                               std::chrono::milliseconds timeout) {
  initialisePipeWire();
  MainLoop loop(pw_main_loop_new(nullptr));
  if (!loop) {
    close(remoteFd);
    return Error::failure("pipewire: cannot make a loop");
  }
  Context context(pw_context_new(pw_main_loop_get_loop(loop.get()), nullptr, 0));
  if (!context) {
    close(remoteFd);
    return Error::failure("pipewire: cannot make a context");
  }
  Core core(pw_context_connect_fd(context.get(), remoteFd, nullptr, 0));
  if (!core) return Error::failure("pipewire: cannot connect to the portal's remote");

  Capture capture;
  capture.loop = loop.get();
  spa_hook coreListener{};
  pw_core_add_listener(core.get(), &coreListener, &kCoreEvents, &capture);
  Stream stream(pw_stream_new(core.get(), "wintext",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
  if (!stream) return Error::failure("pipewire: cannot make a stream");
  capture.stream = stream.get();
  spa_hook streamListener{};
  pw_stream_add_listener(stream.get(), &streamListener, &kStreamEvents, &capture);

  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[1] = {formatParam(&builder)};
  if (pw_stream_connect(stream.get(), PW_DIRECTION_INPUT, node,
                        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                        params, 1) < 0)
    return Error::failure("pipewire: cannot connect the stream");

  pw_loop* loopHandle = pw_main_loop_get_loop(loop.get());
  spa_source* timer = pw_loop_add_timer(loopHandle, onTimeout, &capture);
  timespec due{};
  // The timeout is split into whole seconds and the rest: 2500 ms become 2 s and 500000000 ns.
  due.tv_sec = timeout.count() / 1000;
  due.tv_nsec = (timeout.count() % 1000) * 1000000;
  pw_loop_update_timer(loopHandle, timer, &due, nullptr, false);
  spa_source* nudge = pw_loop_add_timer(loopHandle, onNudge, &capture);
  // The first picture comes some 50 ms after the stream starts streaming.
  timespec nudgeEvery{0, 300'000'000};
  // False makes the times relative to now: restarts are tried after 300 ms, 600 ms and so on until
  // the loop ends.
  pw_loop_update_timer(loopHandle, nudge, &nudgeEvery, &nudgeEvery, false);
  // Blocks until finish quits the loop. The callbacks run inside it on this thread, so Capture
  // needs no lock.
  pw_main_loop_run(loop.get());
  pw_loop_destroy_source(loopHandle, nudge);
  pw_loop_destroy_source(loopHandle, timer);
  // Without the listeners, the disconnection below no longer reaches onStateChanged.
  spa_hook_remove(&streamListener);
  spa_hook_remove(&coreListener);
  pw_stream_disconnect(stream.get());
  return capture.outcome ? std::move(*capture.outcome)
                         : Result<Image>(Error::failure("pipewire: the loop stopped early"));
}

}  // namespace wintext::portal
