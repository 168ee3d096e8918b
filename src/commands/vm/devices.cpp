/*
 * Configures the `sound` and `camera` groups, each an info view plus `select`. A select command
 * sends one request to switch what a running VM uses. `SoundSelect` checks the direction in
 * `validate` before `run` sends it.
 */
#include "commands/vm/devices.hpp"

#include "cli/options.hpp"
#include "client/text/text.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &SoundGroup::configuration() {
  static const cli::CommandConfig c = cli::groupConfig(
      "sound", "Show or switch the Mac output and microphone a running VM uses (not saved).",
      {cli::spec<SoundInfo>(), cli::spec<SoundSelect>()});
  return c;
}

const cli::CommandConfig &SoundSelect::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "select",
      "Switch a running VM to another Mac output or microphone until it stops; the Sound "
      "setting is unchanged.",
      {"sound select win11 output \"External Headphones\"",
       "sound select ubuntu input \"USB Microphone\"", "sound select win11 input default"});
  return c;
}

void SoundSelect::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.argument(direction, "direction", "output or input");
  // The device is not checked here, so a name, an id and "default" all pass through to the server
  // unchanged.
  o.argument(device, "device", "Device name or id (see 'zemk audiodevices'), or 'default'");
}

// The comparison ignores case, so "Output" passes; `run` then sends it lower-cased as "output".
void SoundSelect::validate() {
  const std::string lowered = text::toLower(direction);
  if (lowered != "output" && lowered != "input")
    throw cli::ValidationError("direction must be output or input");
}

void SoundSelect::run() {
  // `kURLFailure` is the text shown when the request cannot be built.
  sendVMAction(remote, "/vm/sound/select",
               {{"name", name}, {"direction", text::toLower(direction)}, {"device", device}},
               kURLFailure);
}

const cli::CommandConfig &CameraGroup::configuration() {
  static const cli::CommandConfig c =
      cli::groupConfig("camera", "Show or switch the Mac camera a running VM uses (not saved).",
                       {cli::spec<CameraInfo>(), cli::spec<CameraSelect>()});
  return c;
}

const cli::CommandConfig &CameraSelect::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "select",
      "Switch a running VM to another Mac camera until it stops; the Camera setting is "
      "unchanged.",
      {"camera select win11 \"FaceTime HD Camera\"", "camera select ubuntu preferred"});
  return c;
}

void CameraSelect::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  // Like the sound device, the camera value is sent as typed with no local check, including
  // "preferred".
  o.argument(camera, "camera", "Camera name or id (see 'zemk cameras'), or 'preferred'");
}

void CameraSelect::run() {
  // `kURLFailure` is the text shown when the request cannot be built.
  sendVMAction(remote, "/vm/camera/select", {{"name", name}, {"camera", camera}}, kURLFailure);
}
