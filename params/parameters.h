// The job's parameter table: each parameter field of the window with its
// caption, design text, settings key and default, and unit class.
#pragma once

#include <array>
#include <string_view>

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
  bool runsCheck;  // a change of its text runs the parameter check
};

// Edit3 to Edit13, in settings-key order (toolD ... toolendD).
inline constexpr std::array<ParameterField, 11> kParameterFields{{
    {"Edit3", "Tool Diameter", "Label11", "3", "toolD", "3.0", UnitClass::Length, true},
    {"Edit4", "Plunge Feedrate", "Label4", "200", "feedrate", "200", UnitClass::Feed, false},
    {"Edit5", "Picture Bottom Left X", "Label5", "0", "PicX", "0", UnitClass::Length, false},
    {"Edit6", "Picture Bottom Left Y", "Label6", "0", "PicY", "0", UnitClass::Length, false},
    {"Edit7", "Work Z", "Label7", "0", "WorkZ", "0", UnitClass::Length, false},
    {"Edit8", "Clearance from Work", "Label8", "1", "FullBrightnessClearance", "1",
     UnitClass::Length, false},
    {"Edit9", "Dimension", "Label10", "100", "Size", "100", UnitClass::Length, true},
    {"Edit10", "Work Thickness", "Label9", "2.5", "WorkThickness", "3.0", UnitClass::Length, true},
    {"Edit11", "Max Depth of Cut", "Label12", "2", "MaxDepthofCut", "2.5", UnitClass::Length, true},
    {"Edit12", "V Tool included angle", "Label13", "30", "VAngle", "30", UnitClass::Angle, true},
    {"Edit13", "Diameter of Tool End", "Label15", "0.2", "toolendD", "0.2", UnitClass::Length,
     true},
}};

// The inches test: any selected units index but 0 (mm) means inches, -1 too.
constexpr bool IsInches(int unitsIndex) { return unitsIndex != 0; }

}  // namespace params
