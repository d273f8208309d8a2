// The job's parameter table: each parameter field of the window with its
// caption, design text, settings key and default, unit class and the member of
// params::Job that holds its text. The window, the command-line tool and the
// settings file all iterate this one table, so a new field is one new row.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "params/job.h"

namespace params {

enum class UnitClass { Length, Feed, Angle };

struct ParameterField {
  std::string_view control;          // object name of the edit box, e.g. "Edit3"
  std::string_view caption;          // base caption of its label, without unit
  std::string_view label;            // object name of that label
  std::string_view designText;       // text the edit box has when the window is built
  std::string_view settingsKey;      // key in the settings file
  std::string_view settingsDefault;  // text restored when the key is missing
  UnitClass unitClass;
  bool runsCheck;          // a change of its text runs the parameter check
  std::string Job::*text;  // where a Job keeps the field's text
};

// Edit3 to Edit13, in settings-key order (toolD ... toolendD).
inline constexpr std::array<ParameterField, 11> kParameterFields{{
    {"Edit3", "Tool Diameter", "Label11", "3", "toolD", "3.0", UnitClass::Length, true,
     &Job::toolDiameter},
    {"Edit4", "Plunge Feedrate", "Label4", "200", "feedrate", "200", UnitClass::Feed, false,
     &Job::feedrate},
    {"Edit5", "Picture Bottom Left X", "Label5", "0", "PicX", "0", UnitClass::Length, false,
     &Job::pictureX},
    {"Edit6", "Picture Bottom Left Y", "Label6", "0", "PicY", "0", UnitClass::Length, false,
     &Job::pictureY},
    {"Edit7", "Work Z", "Label7", "0", "WorkZ", "0", UnitClass::Length, false, &Job::workZ},
    {"Edit8", "Clearance from Work", "Label8", "1", "FullBrightnessClearance", "1",
     UnitClass::Length, false, &Job::clearance},
    {"Edit9", "Dimension", "Label10", "100", "Size", "100", UnitClass::Length, true,
     &Job::dimension},
    {"Edit10", "Work Thickness", "Label9", "2.5", "WorkThickness", "3.0", UnitClass::Length, true,
     &Job::workThickness},
    {"Edit11", "Max Depth of Cut", "Label12", "2", "MaxDepthofCut", "2.5", UnitClass::Length, true,
     &Job::maxDepthOfCut},
    {"Edit12", "V Tool included angle", "Label13", "30", "VAngle", "30", UnitClass::Angle, true,
     &Job::vAngle},
    {"Edit13", "Diameter of Tool End", "Label15", "0.2", "toolendD", "0.2", UnitClass::Length, true,
     &Job::toolEndDiameter},
}};

// The row of an edit box by its object name; nullptr for a control that is
// not a parameter field (Edit1, Edit2).
constexpr const ParameterField* FieldForControl(std::string_view control) {
  for (const ParameterField& field : kParameterFields) {
    if (field.control == control) return &field;
  }
  return nullptr;
}

// The inches test: any selected units index but 0 (mm) means inches, -1 too.
constexpr bool IsInches(int unitsIndex) { return unitsIndex != 0; }

}  // namespace params
