// The template side of the settings sections: abstracts, help texts, examples and the options
// that exist for VMs only, as the template commands will show them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser.hpp"
#include "commands/config/settings_commands.hpp"

namespace {

// A one-child group named "zemk", so helpText can render a section when given just the section's
// word.
template <class Section> struct Root : cli::Command {
  static const cli::CommandConfig &configuration() {
    static const cli::CommandConfig c = cli::groupConfig("zemk", "", {cli::spec<Section>()});
    return c;
  }
};

// One row of expectations for a template section command.
struct TemplateTexts {
  std::string help;                  // the command's help
  std::vector<std::string> examples; // its examples
  std::vector<std::string> shown;    // pieces of the help, in this order
  std::vector<std::string> hidden;   // pieces the help must not hold
};

// Renders the help at width 300, so long descriptions such as the sound-card one can be matched in
// one piece, ending in "\n".
template <class Section>
TemplateTexts texts(std::vector<std::string> shown, std::vector<std::string> hidden = {}) {
  // The section's own command word is the path passed to helpText under the Root group.
  const std::string word = Section::configuration().name;
  return {cli::helpText(cli::spec<Root<Section>>(), {word}, 300), Section::configuration().examples,
          std::move(shown), std::move(hidden)};
}

TEST(SettingsSections, TemplateTextsStandBesideTheVMOnes) {
  // Hidden pieces catch VM wording in template help; for example, "[--image" would show the
  // required image as optional.
  const TemplateTexts rows[] = {
      texts<TemplateConfigSound>(
          {"OVERVIEW: Edit sound settings for a template.\n", "<name>", "Template name\n",
           "--input <true|false>", "Enable audio input\n", "Enable audio output\n",
           "--input-device <input-device>",
           "Microphone name or ID from 'zemk audiodevices', or 'default'\n",
           "Output name or ID from 'zemk audiodevices', or 'default'\n",
           "Windows templates: the sound card, 'hda' (HD Audio) or 'usb' (USB Audio)\n"},
          {"microphone", "VM name"}),
      texts<TemplateConfigCamera>(
          {"OVERVIEW: Use a Mac camera in VMs from a template.\n\nUSAGE:", "--device <camera>"},
          {"Halvora Camera"}),
      texts<TemplateConfigInput>({"OVERVIEW: Edit input device settings for a template.\n",
                                  "--keyboard <Mac|Legacy>", "--mouse <Mac|Legacy>"}),
      texts<TemplateConfigStartup>({"OVERVIEW: Edit startup/shutdown behaviour for a template.\n",
                                    "--auto-pause-battery-level <percent>",
                                    "Battery level threshold (%)\n"},
                                   {"to trigger"}),
      texts<TemplateConfigSecurity>({"OVERVIEW: Edit security settings for a template.\n",
                                     "--stats <true|false>", "--password <password>",
                                     "--clear-password"}),
      texts<TemplateConfigSchedule>({"OVERVIEW: Edit schedule for a template.\n",
                                     "Comma-separated days 1-7 (1=Mon, 7=Sun)\n",
                                     "--clear-start-time", "--clear-stop-time"},
                                    {"e.g."}),
      texts<TemplateConfigAutoSnapshot>(
          {"OVERVIEW: Edit auto-snapshot settings for a template.\n", "--prefix <prefix>",
           "--type <frequency>",
           "Frequency: \"On Start\", Daily, Weekly, Monthly or \"On Shutdown\"", "--max <count>",
           "Maximum snapshots to keep\n"}),
      texts<TemplateConfigRosetta>(
          {"OVERVIEW: Edit Rosetta settings for a template.\n", "--mount-name <tag>"}),
      // The image is required for a template, and DFU restore is the VM's alone.
      texts<TemplateConfigRestoreImage>({"OVERVIEW: Set restore image for a template.\n",
                                         "--image <image>", "Image alias, name or filename\n"},
                                        {"[--image", "dfu"}),
      texts<TemplateConfigBootDisk>(
          {"OVERVIEW: Set boot device for a template.\n", "--device <device>"}, {"[--device"}),
      texts<TemplateConfigWebhook>({"OVERVIEW: Manage template webhook notification URLs.\n",
                                    "--add <url>", "--remove <url>", "--clear", "--list"}),
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.help);
    // Each piece is searched from the end of the previous match, so pieces must appear in the
    // listed order without overlapping.
    size_t at = 0;
    for (const auto &piece : row.shown) {
      size_t found = row.help.find(piece, at);
      // ASSERT stops checking this row at the first missing piece, and the trace shows the whole
      // help.
      ASSERT_NE(found, std::string::npos) << piece;
      at = found + piece.size();
    }
    // Hidden pieces are searched across the whole help, not from the last match.
    for (const auto &piece : row.hidden)
      EXPECT_EQ(row.help.find(piece), std::string::npos) << piece;
    ASSERT_FALSE(row.examples.empty());
    // rfind at position 0 is a prefix test, so every example must begin with "template config ".
    for (const auto &example : row.examples)
      EXPECT_EQ(example.rfind("template config ", 0), 0u) << example;
  }
}

TEST(SettingsSections, TemplateExamples) {
  using Examples = std::vector<std::string>;
  // Sound examples are compared exactly, including the escaped quotes around names that contain
  // spaces.
  EXPECT_EQ(TemplateConfigSound::configuration().examples,
            (Examples{"template config sound \"Ubuntu base\" --input false",
                      "template config sound \"Windows base\" --output-device \"MacBook Pro "
                      "Speakers\""}));
  // Only the number of startup examples is fixed.
  EXPECT_EQ(TemplateConfigStartup::configuration().examples.size(), 3u);
  EXPECT_EQ(TemplateConfigSchedule::configuration().examples,
            (Examples{"template config schedule \"Ubuntu base\" --enabled true --days 1,2,3,4,5 "
                      "--start-time 08:30 --stop-time 18:00"}));
  EXPECT_EQ(TemplateConfigBootDisk::configuration().examples,
            (Examples{"template config boot-disk \"Ubuntu base\" --device Auto",
                      "template config boot-disk \"Sequoia base\" --device Recovery"}));
  EXPECT_EQ(TemplateConfigRestoreImage::configuration().examples,
            (Examples{"template config restore-image \"Sequoia base\" --image sequoia"}));
}

} // namespace
