// Sound, camera and input settings: how a VM uses the Mac's audio, camera and input devices.

#include "commands/config/settings_commands.hpp"

// The section is built once by an immediately invoked lambda and kept in a function-local static.
// Initialization is thread-safe, and the returned reference lives for the whole program. Each
// entry maps a command-line option to the request key after it. A `.forTemplate` text replaces the
// help shown for the template target.
const SettingsSection &soundSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "sound";
    s.abstract = "Edit sound settings.";
    s.templateAbstract = "Edit sound settings for a template.";
    s.examples = {"config sound ubuntu --input false",
                  "config sound win11 --output-device \"MacBook Pro Speakers\"",
                  "config sound sequoia --input-device \"USB Microphone\""};
    s.templateExamples = {
        "template config sound \"Ubuntu base\" --input false",
        "template config sound \"Windows base\" --output-device \"MacBook Pro Speakers\""};
    // `input` and `output` take a true/false value, while the device options take free text such
    // as a name, an ID or "default".
    s.settings = {
        boolTextOption("input", "soundInput", "Enable audio input / microphone")
            .forTemplate("Enable audio input"),
        boolTextOption("output", "soundOutput", "Enable audio output / speakers")
            .forTemplate("Enable audio output"),
        textOption("input-device", "soundInputDevice",
                   "Microphone name or ID from 'zemk audiodevices', or 'default' for the Mac's "
                   "default; Mac and Linux VMs make it the Mac's default while they run")
            .forTemplate("Microphone name or ID from 'zemk audiodevices', or 'default'"),
        textOption("output-device", "soundOutputDevice",
                   "Output name or ID from 'zemk audiodevices', or 'default' for the Mac's "
                   "default; Mac and Linux VMs make it the Mac's default while they run")
            .forTemplate("Output name or ID from 'zemk audiodevices', or 'default'"),
        textOption("sound-card", "soundDevice",
                   "Windows VMs: the sound card, 'hda' (HD Audio) or 'usb' (USB Audio)")
            .forTemplate(
                "Windows templates: the sound card, 'hda' (HD Audio) or 'usb' (USB Audio)"),
    };
    return s;
  }();
  return section;
}

// None of the camera options calls `.forTemplate`, so VMs and templates show the same help text.
const SettingsSection &cameraSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "camera";
    s.abstract = "Use a Mac camera in a VM.";
    s.templateAbstract = "Use a Mac camera in VMs from a template.";
    // Only a VM discussion is set here; this section sets no template discussion.
    s.discussion =
        "The VM sees the camera as Halvora Camera; macOS and Linux VMs need Guest Tools. "
        "Linux also needs v4l2loopback. List the Mac's cameras with 'zemk cameras'.";
    s.examples = {"config camera win11 --enabled true --device preferred"};
    s.templateExamples = {
        "template config camera \"Windows base\" --enabled true --device preferred"};
    s.settings = {
        boolTextOption("enabled", "cameraEnabled", "Connect the camera"),
        textOption("device", "cameraDevice",
                   "Camera name or ID from 'zemk cameras', or 'preferred' for the Mac's preferred "
                   "camera")
            .value("camera"),
    };
    return s;
  }();
  return section;
}

// Each option's placeholder lists the two accepted types, "Mac|Legacy", in the help.
const SettingsSection &inputSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "input";
    s.abstract = "Edit keyboard and mouse input type.";
    s.templateAbstract = "Edit input device settings for a template.";
    s.examples = {"config input ubuntu --keyboard Legacy --mouse Legacy"};
    s.templateExamples = {"template config input \"Ubuntu base\" --keyboard Legacy --mouse Legacy"};
    s.settings = {
        textOption("keyboard", "inputKeyboard", "Keyboard type (Mac or Legacy)")
            .value("Mac|Legacy"),
        textOption("mouse", "inputMouse", "Mouse type (Mac or Legacy)").value("Mac|Legacy"),
    };
    return s;
  }();
  return section;
}
