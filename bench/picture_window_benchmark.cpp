// What one repaint of a manual-editor picture window costs the main thread, for a layer of
// 2400 x 1800 key images: the paint at an unchanged view (what every 60 ms tick does) and the
// paint right after a wheel step has changed the zoom. The toolkit paints at its next frame,
// so a repaint's wall time includes that wait; its CPU time is the cost.
//
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24"
// build/release/bench/picture_window_benchmark
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/manual_options.h"
#include "editor/picture_view.h"
#include "editor/ui/picture_window.h"

namespace {

constexpr int kWidth = 2400;
constexpr int kHeight = 1800;

// An opaque picture with some detail in every row, as an illustration has.
void WritePicture(const std::string& path, int shade) {
  wxImage image(kWidth, kHeight, false);
  unsigned char* rgb = image.GetData();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x, rgb += 3) {
      rgb[0] = static_cast<unsigned char>(x * 255 / kWidth);
      rgb[1] = static_cast<unsigned char>(y * 255 / kHeight);
      rgb[2] = static_cast<unsigned char>((x ^ y) + shade);
    }
  }
  image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// The editor's state with one layer of two key images and the left picture window open.
class OpenPictureWindows {
 public:
  OpenPictureWindows()
      : m_folder(std::filesystem::temp_directory_path() / "tweenary_bench_pictures") {
    std::filesystem::create_directories(m_folder);
    AddLayer();
    LayerRecord& layer = *layerTable[0];
    for (int i = 0; i < 2; ++i) {
      const std::string path = (m_folder / (i == 0 ? "k0.png" : "k1.png")).string();
      WritePicture(path, 40 * i);
      layer.keyImages[i] = std::make_unique<KeyImageRecord>();
      std::strncpy(layer.keyImages[i]->path.data(), path.c_str(), kPathBytes - 1);
      layer.keyImages[i]->width = kWidth;
      layer.keyImages[i]->height = kHeight;
    }
    layer.keyImageCount = 2;
    layer.width = kWidth;
    layer.height = kHeight;
    currentLayer = 0;
    currentKeyImage = 0;
    m_owner = new wxFrame(nullptr, wxID_ANY, "owner");  // wx owns and destroys its windows
    pictureWindowsCreated = 0;
    CreatePictureWindow(m_owner);
  }
  ~OpenPictureWindows() {
    ClosePictureWindowsNow();
    m_owner->Destroy();
    wxTheApp->ProcessIdle();
    std::filesystem::remove_all(m_folder);
  }

 private:
  std::filesystem::path m_folder;
  wxFrame* m_owner = nullptr;
};

// One paint of the left window, as a tick's refresh asks for it; returns once it has run.
void RepaintLeftWindow() {
  wxGUIEventLoop loop;
  const auto painted = [&loop](wxPaintEvent& event) {
    event.Skip();  // on to the window's own paint, then out of the loop
    loop.ScheduleExit();
  };
  leftPictureWindow->Bind(wxEVT_PAINT, painted);
  leftPictureWindow->Refresh(false);
  loop.Run();
  leftPictureWindow->Unbind(wxEVT_PAINT, painted);
}

// args: 1 when every repaint follows a wheel step (the zoom alternates between the fit view
// and one step in), 0 when the view stays.
void BM_PictureWindowRepaint(benchmark::State& state) {
  const bool zoomChanges = state.range(0) != 0;
  OpenPictureWindows windows;
  RepaintLeftWindow();
  const int64_t scalings = pictureScalings;
  for (auto _ : state) {
    if (zoomChanges) {
      editorZoom = editorZoom == baseZoom ? baseZoom + 0.3 : baseZoom;
    }
    RepaintLeftWindow();
  }
  // Shows that the paints ran, and how often they scaled the pictures.
  state.counters["scalings"] = benchmark::Counter(static_cast<double>(pictureScalings - scalings),
                                                  benchmark::Counter::kAvgIterations);
  editorZoom = baseZoom;
}

BENCHMARK(BM_PictureWindowRepaint)
    ->ArgNames({"zoomChanges"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
