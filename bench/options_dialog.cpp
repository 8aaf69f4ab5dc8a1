// Building the options dialog from a settings file of many sections. "Build" loads a new
// dialog on the headless platform (a tab, a page, a content frame and a scrolling panel
// per section, a label and an input per option) and closes it; "Window" also makes the
// dialog's Qt window with a widget for every control, as opening it does. Each section has
// a heading and two options, a text box and a check box. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qt/renderer.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

// A settings file of the given number of sections, read into a store.
struct OptionsFile {
    explicit OptionsFile(int sections)
        : path(std::filesystem::temp_directory_path() / ("frondel_bench_options_" + std::to_string(sections) + ".ini")) {
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
        setPlatform(&hp);
        {
            std::ofstream f(path, std::ios::binary);
            for (int s = 1; s <= sections; ++s)
                f << "[S" << s << "]\r\nH" << s << "=Heading " << s << "\r\nT" << s << "=Text " << s << "|10|v"
                  << s << "\r\nC" << s << "=Check " << s << "|-1|1\r\n";
        }
        opts.iniread(path.string());
    }
    ~OptionsFile() {
        std::filesystem::remove(path);
        setPlatform(nullptr);
    }
    HeadlessPlatform hp;
    std::filesystem::path path;
    cOption opts;
};

void BM_BuildOptionsDialog(benchmark::State& state) {
    OptionsFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        frmOptions dlg(file.opts);
        dlg.load();
        benchmark::DoNotOptimize(dlg.tabCount);
        dlg.cmdCancel_Click();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildOptionsDialog)->Arg(250)->Arg(500)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond)->Complexity();

void BM_OptionsDialogWindow(benchmark::State& state) {
    OptionsFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        frmOptions dlg(file.opts);
        dlg.load();
        {
            FormWindow window(dlg);
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(window.clientArea());
        }
        dlg.cmdCancel_Click();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptionsDialogWindow)->Arg(250)->Arg(500)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace frondel
