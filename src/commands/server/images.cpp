/*
 * Defines the images command family. Four read-only views (list, browse, status and untracked
 * list) share one table of name, abstract, examples, request path and printer. Their
 * configurations and runs both index that table by ImageView. get and cancel are written out by
 * hand. add, remove, delete, untracked delete and delete-all come from an ActionSpec table indexed
 * by ImageAction, and each of them connects through imagesConnection. Every request built here
 * goes through imagesRequest, which yields the URL and the resolved config with its token.
 */
#include "commands/server/images.hpp"

#include <array>
#include <vector>

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/image_download.hpp"
#include "client/output/image_printers.hpp"
#include "commands/server/request.hpp"

namespace {

using Launcher = void (*)(const std::string &url, const std::string &token,
                          std::string_view format);

// The strings are literals, so the row holds plain pointers with static lifetime.
struct ImageViewRow {
  const char *name;
  const char *abstract;
  std::vector<std::string> examples;
  const char *path;
  Launcher launcher;
};

// In the order of `ImageView`.
const std::array<ImageViewRow, 4> &imageViewTable() {
  // The fourth row is also named "list" because it is the list command of the untracked group. It
  // has no examples.
  static const std::array<ImageViewRow, 4> table = {{
      {"list",
       "List ISO and IPSW images available in the Halvora directory.",
       {"images list"},
       "/vm/images",
       showImages},
      {"browse",
       "Show all available macOS IPSW and ISO images (built-in and custom) with download status.",
       {"images browse"},
       "/vm/images/browse",
       showImageCatalog},
      {"status",
       "Show active image downloads.",
       {"images status"},
       "/vm/images/status",
       showDownloadStatus},
      {"list", "List untracked ISO/IPSW files.", {}, "/vm/images/untracked", showUntrackedImages},
  }};
  return table;
}

} // namespace

// These specs form the images group's subcommands in groups.cpp.
std::vector<cli::CommandSpec> imagesSubcommands() {
  return {cli::spec<ImagesList>(),   cli::spec<ImagesBrowse>(), cli::spec<ImagesGet>(),
          cli::spec<ImagesStatus>(), cli::spec<ImagesAdd>(),    cli::spec<ImagesRemove>(),
          cli::spec<ImagesCancel>(), cli::spec<ImagesDelete>(), cli::spec<ImagesUntracked>()};
}

const cli::CommandConfig &imageViewConfiguration(ImageView view) {
  // The four configurations are made once, in table order, so configs[i] and imageViewTable()[i]
  // describe the same view.
  static const std::array<cli::CommandConfig, 4> configs = [] {
    std::array<cli::CommandConfig, 4> out;
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = cli::commandConfig(imageViewTable()[i].name, imageViewTable()[i].abstract,
                                  imageViewTable()[i].examples);
    return out;
  }();
  // This relies on the ImageView values being 0 to 3 in table order. operator[] does not check the
  // bound.
  return configs[static_cast<size_t>(view)];
}

void runImageView(ImageView view, const RemoteOptions &remote, const OutputOptions &output) {
  const ImageViewRow &row = imageViewTable()[static_cast<size_t>(view)];
  // imagesRequest gives the URL of the row's path and the resolved config. The printer then sends
  // the GET with the token and prints in --format.
  ScopedRequest request = imagesRequest(remote, row.path);
  row.launcher(request.url, request.config.token, output.format);
}

const cli::CommandConfig &ImagesGet::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "get",
      "Download an image by alias or name. Run 'zemk images browse' to see all available "
      "aliases and names.",
      {"images get ubuntu"});
  return c;
}

void ImagesGet::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(query, "query",
             "Alias or display name of the image (e.g. ubuntu, sequoia, \"Ubuntu 26.04 LTS\", "
             "\"My Custom ISO\")");
}

void ImagesGet::run() {
  // The query is sent as q. followImageDownload receives the whole config as well as the token.
  ScopedRequest request = imagesRequest(remote, "/vm/images/get", {{"q", query}});
  followImageDownload(request.url, request.config.token, request.config);
}

const cli::CommandConfig &ImagesCancel::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "cancel", "Cancel an active image download by alias or name. Omit to list active downloads.");
  return c;
}

void ImagesCancel::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(query, "query",
             "Alias or name of the image to cancel (e.g. ubuntu or \"Ubuntu 26.04 LTS\")");
}

void ImagesCancel::run() {
  // query is optional. Given, the command posts a cancel. Absent, it shows the active downloads
  // like images status, always as text, since this command declares no --format.
  if (query) {
    ScopedRequest request = imagesRequest(remote, "/vm/images/cancel", {{"q", *query}});
    sendActionRequest(request.url, request.config.token);
    return;
  }
  ScopedRequest request = imagesRequest(remote, "/vm/images/status");
  showDownloadStatus(request.url, request.config.token, "text");
}

const cli::CommandConfig &ImagesUntracked::configuration() {
  // A group nested under images, with the same trailing "list" argument to groupConfig as images
  // itself.
  static const cli::CommandConfig c = cli::groupConfig(
      "untracked",
      "Manage untracked ISO/IPSW files that are in the images folder but not in the catalog and "
      "not attached to any VM, snapshot, or template.",
      {cli::spec<ImagesUntrackedList>(), cli::spec<ImagesUntrackedDelete>(),
       cli::spec<ImagesUntrackedDeleteAll>()},
      "list");
  return c;
}

// Returns the row for which. at() throws std::out_of_range for any index beyond the five rows.
const ActionSpec &imageAction(ImageAction which) {
  // In the order of ImageAction.
  static const std::vector<ActionSpec> table = [] {
    // --file is sent only when typed. In remove, the query travels as q and --delete-file sends
    // deleteFile=1.
    std::vector<ActionSpec> t = {
        action("add", "Add a custom download entry to the image catalog.", "/vm/images/add",
               {option("name", "name", "Display name for the entry (e.g. \"Alpine Virtual\")")
                    .value("name")
                    .required(),
                option("url", "url", "Direct download URL for the ISO or IPSW")
                    .value("url")
                    .required(),
                option("type", "type", "OS type: linux or macos").value("linux|macos").required(),
                option("file", "file",
                       "Override the filename on disk (auto-detected from URL if omitted)")
                    .value("file")
                    .ifGiven()})
            .examples({"images add --name \"Arch Linux\" --url "
                       "https://geo.mirror.pkgbuild.com/iso/latest/archlinux-x86_64.iso --type "
                       "linux"}),
        action(
            "remove", "Remove a custom catalog entry by alias or name.", "/vm/images/remove",
            {argument("query", "q",
                      "Alias or name of the custom entry to remove (e.g. custom-a1b2c3d4 or "
                      "\"My Custom ISO\")"),
             flag("delete-file", "deleteFile", "Also delete the downloaded ISO/IPSW file from disk")
                 .sends("1")}),
        action("delete", "Delete a downloaded ISO or IPSW file by alias or name.",
               "/vm/images/delete",
               {argument("query", "q",
                         "Alias or name of the image to delete (e.g. ubuntu, sequoia, \"Ubuntu "
                         "26.04 LTS\")")}),
        action("delete",
               "Delete a single untracked file by exact filename. Run 'zemk images untracked "
               "list' to see candidates.",
               "/vm/images/untracked/delete",
               {argument("file", "file",
                         "Exact filename to delete (e.g. OldUbuntu_24.04_arm64.iso)")}),
        action("delete-all", "Delete every untracked ISO/IPSW file currently in the images folder.",
               "/vm/images/untracked/deleteAll", {}),
    };
    // Every row gets the same connection step here, so a row added to the table needs no call of
    // its own.
    for (ActionSpec &spec : t)
      spec.connectedBy(imagesConnection);
    return t;
  }();
  return table.at(static_cast<size_t>(which));
}
