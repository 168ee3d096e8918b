/*
 * One table maps each View to its command name, help text, examples, request path, launcher and
 * URL-failure text. viewConfiguration turns the rows into command configurations once, and runView
 * looks up a row to send its single GET through showVMView. Rows must stay in the enum's order,
 * since row() indexes the table by the enum's value and both arrays hold eight entries for the
 * eight enum members. Several rows share a name such as "info" because each is a subcommand of a
 * different group.
 */
#include "commands/vm/views.hpp"

#include <array>
#include <vector>

#include "client/output/balloon_stats.hpp"
#include "client/output/device_printers.hpp"
#include "client/output/label_rows.hpp"
#include "client/output/usb_printers.hpp"
#include "commands/vm/request.hpp"

namespace {

// urlFailure is the text handed to showVMView; takesName decides both the "name" argument and the
// "name" query item.
struct ViewRow {
  const char *name;
  const char *abstract;
  std::vector<std::string> examples;
  const char *path;
  ViewLauncher launcher;
  std::string_view urlFailure;
  bool takesName = true;
};

// In the order of `View`.
const std::array<ViewRow, 8> &viewTable() {
  // Only the two Mac-wide rows, cameras and audiodevices, set takesName to false; the other six
  // keep the default true.
  static const std::array<ViewRow, 8> table = {{
      {"info",
       "Get detailed info about a VM.",
       {"info ubuntu", "info win11 --format json"},
       "/vm/info",
       showVMInfo,
       kAPIURLFailure},
      {"stats",
       "Show stats for a VM.",
       {"stats ubuntu", "stats win11 --format json"},
       "/vm/stats",
       showVMStats,
       kAPIURLFailure},
      {"info",
       "Show memory balloon info for a VM.",
       {"balloon info ubuntu"},
       "/vm/balloon",
       showBalloonStatus,
       kURLFailure},
      {"info",
       "Show which Mac output and microphone a running VM uses.",
       {},
       "/vm/sound/current",
       showCurrentSoundDevices,
       kURLFailure},
      {"info",
       "Show which Mac camera a running VM uses.",
       {},
       "/vm/camera/current",
       showCurrentCamera,
       kURLFailure},
      {"list",
       "List available and attached USB devices for a running VM.",
       {"usb list win11", "usb list win11 --format json"},
       "/vm/usb/list",
       showUSBDevices,
       kAPIURLFailure},
      {"cameras",
       "List the Mac's cameras for 'config camera --device'.",
       {"cameras"},
       "/vm/cameras",
       showCameras,
       kAPIURLFailure,
       false},
      {"audiodevices",
       "List the Mac's microphones and outputs for 'config sound "
       "--input-device/--output-device'.",
       {"audiodevices"},
       "/vm/audiodevices",
       showAudioDevices,
       kAPIURLFailure,
       false},
  }};
  return table;
}

// Indexes by the enum's numeric value, e.g. View::USBList is 5 and selects the "list" row.
const ViewRow &row(View view) { return viewTable()[static_cast<size_t>(view)]; }

} // namespace

const cli::CommandConfig &viewConfiguration(View view) {
  // Built once on first use in table order, so the same index picks a view's row and its
  // configuration.
  static const std::array<cli::CommandConfig, 8> configs = [] {
    std::array<cli::CommandConfig, 8> out;
    for (size_t i = 0; i < out.size(); ++i)
      out[i] =
          cli::commandConfig(viewTable()[i].name, viewTable()[i].abstract, viewTable()[i].examples);
    return out;
  }();
  return configs[static_cast<size_t>(view)];
}

bool viewTakesName(View view) { return row(view).takesName; }

void runView(View view, const RemoteOptions &remote, const OutputOptions &output,
             const std::string &name) {
  const ViewRow &r = row(view);
  url::Query query;
  // Views without a name send an empty query; the name field then stays empty because no argument
  // was declared.
  if (r.takesName)
    query.push_back({"name", name});
  showVMView(remote, r.path, query, output.format, r.launcher, r.urlFailure);
}
