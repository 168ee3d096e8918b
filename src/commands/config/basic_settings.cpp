// General, CPU and display settings.

#include "cli/command.hpp"
#include "commands/config/settings_commands.hpp"

// The section is built on the first call and kept for the life of the process, so every caller
// receives the same object.
const SettingsSection &generalSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "general";
    s.abstract = "Edit general VM settings.";
    s.templateAbstract = "Edit general template settings.";
    s.examples = {"config general ubuntu --headless true",
                  "config general ubuntu --descr \"Build server\" --fullscreen false"};
    s.templateExamples = {
        "template config general \"Ubuntu base\" --headless true",
        "template config general \"Ubuntu base\" --descr \"Build server\" --fullscreen false"};
    // As the examples show with `--headless` and `--descr`, each row's first text is the option
    // that is typed; `forTemplate` swaps in the help text used by the template command.
    s.settings = {
        textOption("new-name", "newName", "Rename the VM").forTemplate("Rename the template"),
        textOption("descr", "descr", "VM description").forTemplate("Template description"),
        textOption("distro", "distro",
                   "Distro/version (e.g. Ubuntu, Debian, Sequoia, Windows 11, Windows Server "
                   "2025, Windows)")
            .forTemplate("Distro/version (e.g. Ubuntu, Debian, Sequoia)"),
        boolTextOption("headless", "headless", "Enable headless mode"),
        boolTextOption("fullscreen", "fullScreen", "Launch fullscreen"),
        boolTextOption("nested-virt", "nestedVirt", "Enable nested virtualization"),
        boolTextOption("entropy", "entropy", "Enable entropy device"),
    };
    return s;
  }();
  return section;
}

const SettingsSection &cpuSettings() {
  // The same build-once pattern as the general section, here for CPU, memory and ballooning.
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "cpu";
    s.abstract = "Edit CPU and memory settings.";
    s.templateAbstract = "Edit CPU and memory settings for a template.";
    s.examples = {"config cpu ubuntu --cpu 4 --memory 8192"};
    s.templateExamples = {"template config cpu \"Ubuntu base\" --cpu 4 --memory 8192"};
    // The `value` names stand for the option's value in the help text.
    s.settings = {
        integerOption("cpu", "cpu", "Number of CPU cores").value("cores"),
        integerOption("memory", "memory", "Memory size in MB").value("MB"),
        boolTextOption("balloon", "memoryBalloon", "Enable memory ballooning"),
    };
    // A VM cannot run in less; templates are judged by the server alone.
    s.checks = {{SettingsCheck::Stage::AfterConnection, Target::VM, [](const SettingValues &v) {
                   // For example, `--memory 128` fails because 128 < 256, while `--memory 256`
                   // passes; when memory is not typed there is no integer and the check does
                   // nothing.
                   if (auto memory = v.integer("memory"); memory && *memory < 256)
                     throw cli::ValidationError("--memory must be at least 256 MB.");
                 }}};
    return s;
  }();
  return section;
}

const SettingsSection &displaySettings() {
  // The display section mixes text-valued yes/no rows with `booleanOption` rows.
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "display";
    s.abstract = "Edit display settings.";
    s.templateAbstract = "Edit display settings for a template.";
    s.examples = {"config display ubuntu --auto false --width 1920 --height 1080",
                  "config display win11 --accel3d true"};
    s.templateExamples = {"template config display \"Ubuntu base\" --width 1920 --height 1080"};
    s.settings = {
        boolTextOption("active", "displayActive", "Show display window"),
        booleanOption("auto", "displayMode",
                      "Use auto resolution (true) or a fixed resolution (false)")
            .words("auto", "force")
            .vmOnly(),
        integerOption("width", "displayWidth", "Display width in pixels").value("pixels"),
        integerOption("height", "displayHeight", "Display height in pixels").value("pixels"),
        integerOption("ppi", "displayPpi", "Display PPI (dots per inch)")
            .value("ppi")
            .forTemplate("Display PPI"),
        booleanOption("hidpi", "displayHidpi", "Windows: Retina resolution with 200% scaling"),
        booleanOption("accel3d", "displayAccel3d",
                      "Windows: experimental DirectX/OpenGL acceleration"),
        booleanOption("directx12", "displayDirectx12",
                      "Windows: DirectX 12 on D3DMetal, with 3D acceleration"),
    };
    return s;
  }();
  return section;
}
