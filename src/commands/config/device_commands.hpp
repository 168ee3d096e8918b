/*
 * Declares the disk, network, CD, serial, NBD and USB command definitions and binds each one to a
 * command type for the VM target and for the template target. Each accessor returns a reference to
 * a definition that is built once. The `using` aliases pass these functions as template arguments
 * to `DeviceGroupCommand` and `SettingsCommand`, so one definition serves both `config …` and
 * `template config …`. Because they are used as template arguments, the functions need external
 * linkage and are defined in the device source files. The group accessors list the same alias
 * types through `twin<…>()`, so the aliases and the groups have to agree.
 */
#pragma once
// The device commands of `config` and `template config`: one declaration per command, one
// group declaration per device kind, the same for both targets.

#include "commands/config/device_group.hpp"
#include "commands/config/settings.hpp"

// The `disk` group: its word, help texts and twins in listing order. It is defined in disks.cpp as
// a function-local static, so the returned reference stays valid for the whole run.
const DeviceGroup &diskDevices();
const SettingsSection &diskList();
const SettingsSection &diskAdd();
const SettingsSection &diskRemove();
// `update` changes the settings of an existing disk; sizing goes through `diskResize`.
const SettingsSection &diskUpdate();
// The accessors from `diskResize` to `diskRelocateRecovery` are built by the background-operation
// helper in disks.cpp: a required `--disk` option and a path of "/vm/disk/" plus the command word.
const SettingsSection &diskResize();
const SettingsSection &diskConvert();
// Compaction gets a VM alias only, `ConfigDiskCompact`, and `diskDevices` lists it as
// `twin<ConfigDiskCompact>()` with no template type. That is why `template config disk` shows one
// command fewer than `config disk`.
const SettingsSection &diskCompact();
// Its command word is "relocate-recovery", so its request path is "/vm/disk/relocate-recovery".
const SettingsSection &diskRelocateRecovery();

// The `network` group; all seven of its commands have a template twin.
const DeviceGroup &networkDevices();
const SettingsSection &networkList();
const SettingsSection &networkAdd();
// Selects the adapter to remove with a required `--net` option.
const SettingsSection &networkRemove();
const SettingsSection &networkUpdate();
// The `pf-` accessors work on the port-forwarding rules of one adapter. Each one needs `--net`,
// and their paths sit under "/vm/network/pf/".
const SettingsSection &networkPfAdd();
const SettingsSection &networkPfRemove();
const SettingsSection &networkPfList();

// The CD group and its four commands follow the same declaration pattern as the other device
// kinds.
const DeviceGroup &cdDevices();
const SettingsSection &cdList();
const SettingsSection &cdAdd();
const SettingsSection &cdRemove();
const SettingsSection &cdUpdate();

// The serial group, with list, add, remove and update.
const DeviceGroup &serialDevices();
const SettingsSection &serialList();
const SettingsSection &serialAdd();
const SettingsSection &serialRemove();
const SettingsSection &serialUpdate();

// The NBD group, with list, add, remove and update.
const DeviceGroup &nbdDevices();
const SettingsSection &nbdList();
const SettingsSection &nbdAdd();
const SettingsSection &nbdRemove();
const SettingsSection &nbdUpdate();

// The USB group. Here `update` is declared before `remove`, and the USB aliases below keep that
// same order.
const DeviceGroup &usbDevices();
const SettingsSection &usbList();
const SettingsSection &usbAdd();
const SettingsSection &usbUpdate();
const SettingsSection &usbRemove();

using ConfigDisk = DeviceGroupCommand<diskDevices, Target::VM>;
using TemplateConfigDisk = DeviceGroupCommand<diskDevices, Target::Template>;
using ConfigDiskList = SettingsCommand<diskList, Target::VM>;
using TemplateConfigDiskList = SettingsCommand<diskList, Target::Template>;
using ConfigDiskAdd = SettingsCommand<diskAdd, Target::VM>;
using TemplateConfigDiskAdd = SettingsCommand<diskAdd, Target::Template>;
using ConfigDiskRemove = SettingsCommand<diskRemove, Target::VM>;
using TemplateConfigDiskRemove = SettingsCommand<diskRemove, Target::Template>;
using ConfigDiskUpdate = SettingsCommand<diskUpdate, Target::VM>;
using TemplateConfigDiskUpdate = SettingsCommand<diskUpdate, Target::Template>;
using ConfigDiskResize = SettingsCommand<diskResize, Target::VM>;
using TemplateConfigDiskResize = SettingsCommand<diskResize, Target::Template>;
using ConfigDiskConvert = SettingsCommand<diskConvert, Target::VM>;
using TemplateConfigDiskConvert = SettingsCommand<diskConvert, Target::Template>;
using ConfigDiskCompact = SettingsCommand<diskCompact, Target::VM>;
using ConfigDiskRelocateRecovery = SettingsCommand<diskRelocateRecovery, Target::VM>;
using TemplateConfigDiskRelocateRecovery = SettingsCommand<diskRelocateRecovery, Target::Template>;

using ConfigNetwork = DeviceGroupCommand<networkDevices, Target::VM>;
using TemplateConfigNetwork = DeviceGroupCommand<networkDevices, Target::Template>;
using ConfigNetworkList = SettingsCommand<networkList, Target::VM>;
using TemplateConfigNetworkList = SettingsCommand<networkList, Target::Template>;
using ConfigNetworkAdd = SettingsCommand<networkAdd, Target::VM>;
using TemplateConfigNetworkAdd = SettingsCommand<networkAdd, Target::Template>;
using ConfigNetworkRemove = SettingsCommand<networkRemove, Target::VM>;
using TemplateConfigNetworkRemove = SettingsCommand<networkRemove, Target::Template>;
using ConfigNetworkUpdate = SettingsCommand<networkUpdate, Target::VM>;
using TemplateConfigNetworkUpdate = SettingsCommand<networkUpdate, Target::Template>;
using ConfigNetworkPfAdd = SettingsCommand<networkPfAdd, Target::VM>;
using TemplateConfigNetworkPfAdd = SettingsCommand<networkPfAdd, Target::Template>;
using ConfigNetworkPfRemove = SettingsCommand<networkPfRemove, Target::VM>;
using TemplateConfigNetworkPfRemove = SettingsCommand<networkPfRemove, Target::Template>;
using ConfigNetworkPfList = SettingsCommand<networkPfList, Target::VM>;
using TemplateConfigNetworkPfList = SettingsCommand<networkPfList, Target::Template>;

using ConfigCd = DeviceGroupCommand<cdDevices, Target::VM>;
using TemplateConfigCd = DeviceGroupCommand<cdDevices, Target::Template>;
using ConfigCdList = SettingsCommand<cdList, Target::VM>;
using TemplateConfigCdList = SettingsCommand<cdList, Target::Template>;
using ConfigCdAdd = SettingsCommand<cdAdd, Target::VM>;
using TemplateConfigCdAdd = SettingsCommand<cdAdd, Target::Template>;
using ConfigCdRemove = SettingsCommand<cdRemove, Target::VM>;
using TemplateConfigCdRemove = SettingsCommand<cdRemove, Target::Template>;
using ConfigCdUpdate = SettingsCommand<cdUpdate, Target::VM>;
using TemplateConfigCdUpdate = SettingsCommand<cdUpdate, Target::Template>;

using ConfigSerial = DeviceGroupCommand<serialDevices, Target::VM>;
using TemplateConfigSerial = DeviceGroupCommand<serialDevices, Target::Template>;
using ConfigSerialList = SettingsCommand<serialList, Target::VM>;
using TemplateConfigSerialList = SettingsCommand<serialList, Target::Template>;
using ConfigSerialAdd = SettingsCommand<serialAdd, Target::VM>;
using TemplateConfigSerialAdd = SettingsCommand<serialAdd, Target::Template>;
using ConfigSerialRemove = SettingsCommand<serialRemove, Target::VM>;
using TemplateConfigSerialRemove = SettingsCommand<serialRemove, Target::Template>;
using ConfigSerialUpdate = SettingsCommand<serialUpdate, Target::VM>;
using TemplateConfigSerialUpdate = SettingsCommand<serialUpdate, Target::Template>;

using ConfigNbd = DeviceGroupCommand<nbdDevices, Target::VM>;
using TemplateConfigNbd = DeviceGroupCommand<nbdDevices, Target::Template>;
using ConfigNbdList = SettingsCommand<nbdList, Target::VM>;
using TemplateConfigNbdList = SettingsCommand<nbdList, Target::Template>;
using ConfigNbdAdd = SettingsCommand<nbdAdd, Target::VM>;
using TemplateConfigNbdAdd = SettingsCommand<nbdAdd, Target::Template>;
using ConfigNbdRemove = SettingsCommand<nbdRemove, Target::VM>;
using TemplateConfigNbdRemove = SettingsCommand<nbdRemove, Target::Template>;
using ConfigNbdUpdate = SettingsCommand<nbdUpdate, Target::VM>;
using TemplateConfigNbdUpdate = SettingsCommand<nbdUpdate, Target::Template>;

using ConfigUsb = DeviceGroupCommand<usbDevices, Target::VM>;
using TemplateConfigUsb = DeviceGroupCommand<usbDevices, Target::Template>;
using ConfigUsbList = SettingsCommand<usbList, Target::VM>;
using TemplateConfigUsbList = SettingsCommand<usbList, Target::Template>;
using ConfigUsbAdd = SettingsCommand<usbAdd, Target::VM>;
using TemplateConfigUsbAdd = SettingsCommand<usbAdd, Target::Template>;
using ConfigUsbUpdate = SettingsCommand<usbUpdate, Target::VM>;
using TemplateConfigUsbUpdate = SettingsCommand<usbUpdate, Target::Template>;
using ConfigUsbRemove = SettingsCommand<usbRemove, Target::VM>;
using TemplateConfigUsbRemove = SettingsCommand<usbRemove, Target::Template>;
