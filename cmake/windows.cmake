# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What makes an executable a Windows desktop program of ours.

# A GUI-subsystem program (no console window) with our icon and manifest, in
# one file: the C and C++ runtimes, Qt and the Qt plugins it needs all go
# inside. NO_ICON leaves the icon out (only varnok.exe makes varnok.ico).
function(varnok_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 _program "NO_ICON" "" "")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  if(NOT _program_NO_ICON)
    varnok_windows_icon(${target})
  endif()
  varnok_windows_manifest(${target})
  target_link_options(${target} PRIVATE -static)
  # The window needs the windows platform and the native styles, whose plugin
  # holds both: windowsvista on Windows 10, windows11 on Windows 11. PNG
  # decoding is built into QtGui, so no image format plugin is wanted.
  qt_import_plugins(${target}
    INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QModernWindowsStylePlugin
    EXCLUDE_BY_TYPE imageformats)
endfunction()

# Gives a program the application manifest (cmake/varnok.manifest.in), as
# resource 1 of type 24, the one Windows reads when it starts a process.
function(varnok_windows_manifest target)
  varnok_version_parts()
  set(_manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/varnok.manifest.in ${_manifest} @ONLY)
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  file(CONFIGURE OUTPUT ${_rc} CONTENT "1 24 \"${_manifest}\"\n")
  set_source_files_properties(${_rc} PROPERTIES OBJECT_DEPENDS ${_manifest})
  target_sources(${target} PRIVATE ${_rc})
endfunction()
