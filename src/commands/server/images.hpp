#pragma once
// The `images` group: the ISO and IPSW images in Halvora's images folder on
// the Mac, the catalog of downloadable images, downloads (`get` follows one
// with a live progress line) and `untracked`, the files nothing refers to.
// Every command resolves the connection, checks that the token may manage
// images, and sends one GET below "/vm/images" with its items as typed.

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "commands/action_spec.hpp"

// The listings: one GET printed in the --format given. Names, paths and
// launchers are one table in the .cpp.
enum class ImageView { List, Browse, Status, UntrackedList };

const cli::CommandConfig &imageViewConfiguration(ImageView view);
void runImageView(ImageView view, const RemoteOptions &remote, const OutputOptions &output);

template <ImageView V> struct ImageViewCommand : cli::Command {
  RemoteOptions remote;
  OutputOptions output;

  static const cli::CommandConfig &configuration() { return imageViewConfiguration(V); }
  void declare(cli::Options &o) override {
    remote.declare(o);
    output.declare(o);
  }
  void run() override { runImageView(V, remote, output); }
};

using ImagesList = ImageViewCommand<ImageView::List>;
using ImagesBrowse = ImageViewCommand<ImageView::Browse>;
using ImagesStatus = ImageViewCommand<ImageView::Status>;
using ImagesUntrackedList = ImageViewCommand<ImageView::UntrackedList>;

// Starts a download and follows it until it ends (or Ctrl+C cancels it).
struct ImagesGet : cli::Command {
  RemoteOptions remote;
  std::string query;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// Without an image, lists the active downloads instead.
struct ImagesCancel : cli::Command {
  RemoteOptions remote;
  std::optional<std::string> query;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct ImagesUntracked : cli::Command {
  static const cli::CommandConfig &configuration();
};

// The commands that send one GET and print the answer as an action result;
// `add` does not check --type, and `untracked delete-all` asks for no
// confirmation (the server deletes whatever it counts as untracked).
enum class ImageAction { Add, Remove, Delete, UntrackedDelete, UntrackedDeleteAll };
const ActionSpec &imageAction(ImageAction which);

using ImagesAdd = ActionCommand<imageAction, ImageAction::Add>;
using ImagesRemove = ActionCommand<imageAction, ImageAction::Remove>;
using ImagesDelete = ActionCommand<imageAction, ImageAction::Delete>;
using ImagesUntrackedDelete = ActionCommand<imageAction, ImageAction::UntrackedDelete>;
using ImagesUntrackedDeleteAll = ActionCommand<imageAction, ImageAction::UntrackedDeleteAll>;

// The subcommands of `images`, in the order of its help.
std::vector<cli::CommandSpec> imagesSubcommands();
