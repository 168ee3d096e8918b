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

// A custom catalog entry; --type is not checked here.
struct ImagesAdd : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string url;
  std::string type;
  std::optional<std::string> file;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct ImagesRemove : cli::Command {
  RemoteOptions remote;
  std::string query;
  bool deleteFile = false;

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

struct ImagesDelete : cli::Command {
  RemoteOptions remote;
  std::string query;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct ImagesUntracked : cli::Command {
  static const cli::CommandConfig &configuration();
};

struct ImagesUntrackedDelete : cli::Command {
  RemoteOptions remote;
  std::string file;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// No confirmation: the server deletes whatever it counts as untracked.
struct ImagesUntrackedDeleteAll : cli::Command {
  RemoteOptions remote;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The subcommands of `images`, in the order of its help.
std::vector<cli::CommandSpec> imagesSubcommands();
