#pragma once
// `template`: templates of VMs, made from a VM, cloned, renamed, deleted, turned into VMs and
// organised. Every request goes through the templates recipe: the connection, the token's
// templates permission, then one GET.

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct Template : cli::Command {
  static const cli::CommandConfig &configuration();
};

struct TemplateList : cli::Command {
  RemoteOptions remote;
  OutputOptions output;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TemplateCreate : cli::Command {
  RemoteOptions remote;
  std::string name, templateName, notes;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TemplateClone : cli::Command {
  RemoteOptions remote;
  std::string templateName, newName, notes;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TemplateDelete : cli::Command {
  RemoteOptions remote;
  std::string templateName;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// An empty new name sends nothing; --notes given empty clears the notes.
struct TemplateUpdate : cli::Command {
  RemoteOptions remote;
  std::string templateName, newName;
  std::optional<std::string> notes;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TemplateInfo : cli::Command {
  RemoteOptions remote;
  OutputOptions output;
  std::string templateName;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TemplateCreateVM : cli::Command {
  RemoteOptions remote;
  std::string templateName, name;
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
