// Turns one control template into its desktop control, placed in pixels.
#pragma once

#include <QWidget>

#include "platform/window/dialogtemplate.h"
#include "platform/window/dialogunits.h"
#include "platform/window/resources.h"

// Every control carries its template ID in this property.
inline constexpr const char* kIdProperty = "ovixControlId";

// Creates the control of `control` as a child of `parent`, at its template position converted
// with `base`; combo items are loaded, static icons taken from `resources`.
QWidget* CreateControl(const ControlTemplate& control, const DialogBaseUnits& base,
                       const ResourceTable& resources, QWidget* parent);
