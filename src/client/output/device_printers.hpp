#pragma once
// Host resources a VM can use and what a running VM uses now: network
// sources, the Mac's audio devices and cameras, a VM's current sound devices
// and camera. Each launcher sends one GET to the URL its caller built and
// prints the answer with its printer (reply handling of listing_reply.hpp).

#include <string>
#include <string_view>

#include "client/net/http.hpp"

// "/network/sources": the sources numbered from 0.
void showNetworkSources(const std::string &url, const std::string &token, std::string_view format);
void printNetworkSources(const http::Reply &reply, std::string_view format);

// "/vm/audiodevices": the Mac's outputs and microphones with their defaults.
void showAudioDevices(const std::string &url, const std::string &token, std::string_view format);
void printAudioDevices(const http::Reply &reply, std::string_view format);

// "/vm/cameras": the Mac's cameras and its preferred one.
void showCameras(const std::string &url, const std::string &token, std::string_view format);
void printCameras(const http::Reply &reply, std::string_view format);

// "/vm/sound/current?name=…": the output and microphone a running VM uses.
void showCurrentSoundDevices(const std::string &url, const std::string &token,
                             std::string_view format);
void printCurrentSoundDevices(const http::Reply &reply, std::string_view format);

// "/vm/camera/current?name=…": the camera a running VM uses.
void showCurrentCamera(const std::string &url, const std::string &token, std::string_view format);
void printCurrentCamera(const http::Reply &reply, std::string_view format);
