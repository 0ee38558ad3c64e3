# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The picture renderer (packaging/render), a build-machine tool, and the
# rules that turn our SVG pictures into what the program draws (renderings at
# 1x and 2x in a file of our own, read by window/controls/picture.cpp) and
# into the Windows icon.
#
# Sets VARNOK_RENDER_ICON (the command) and VARNOK_RENDER_ICON_DEPENDS (what a
# custom command that runs it depends on).

if(CMAKE_CROSSCOMPILING)
  # The cross build's Qt has no Svg module and its programs do not run here:
  # the renderer is built apart, with the build machine's compiler and Qt.
  include(ExternalProject)
  set(_render_dir ${CMAKE_BINARY_DIR}/host-render)
  set(VARNOK_RENDER_ICON ${_render_dir}/varnok_render_icon)
  ExternalProject_Add(varnok_host_render
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/render
    BINARY_DIR ${_render_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VARNOK_RENDER_ICON}
    INSTALL_COMMAND "")
  set(VARNOK_RENDER_ICON_DEPENDS varnok_host_render ${VARNOK_RENDER_ICON})
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/packaging/render ${CMAKE_BINARY_DIR}/packaging/render)
  set(VARNOK_RENDER_ICON varnok_render_icon)
  set(VARNOK_RENDER_ICON_DEPENDS varnok_render_icon)
endif()

# Gives target the pictures of assets/varnok.qrc, each as NAME.pixels beside
# where NAME.svg would be: the SVG rendered at 1x and 2x of its own size, and
# the window icon (varnok.svg) at the sizes the window is given.
set(VARNOK_WINDOW_ICON_SIDES 16 32 64)
function(varnok_prerendered_pictures target)
  set(_qrc_in ${PROJECT_SOURCE_DIR}/assets/varnok.qrc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qrc_in})
  file(STRINGS ${_qrc_in} _entries REGEX "<file>[^<]+\\.svg</file>")
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
  set(_outputs)
  set(_files)
  foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE ".*<file>([^<]+)\\.svg</file>.*" "\\1" _name "${_entry}")
    set(_svg ${PROJECT_SOURCE_DIR}/assets/${_name}.svg)
    if(_name STREQUAL "varnok")
      set(_sizes ${VARNOK_WINDOW_ICON_SIDES})
    else()
      set(_sizes 1x 2x)
    endif()
    add_custom_command(
      OUTPUT ${_dir}/${_name}.pixels
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
      COMMAND ${VARNOK_RENDER_ICON} --pixels ${_dir}/${_name}.pixels ${_svg} ${_sizes}
      DEPENDS ${VARNOK_RENDER_ICON_DEPENDS} ${_svg}
      COMMENT "Rendering ${_name}.pixels"
      VERBATIM)
    list(APPEND _outputs ${_dir}/${_name}.pixels)
    string(APPEND _files "    <file>${_name}.pixels</file>\n")
  endforeach()
  file(CONFIGURE OUTPUT ${_dir}/varnok.qrc CONTENT
       "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/pictures\">\n${_files}  </qresource>\n</RCC>\n")
  # rcc is run here rather than by AUTORCC, which would look for the files
  # before they are rendered. Its static initialiser registers the pictures.
  # They are stored as they are, to be read without unpacking at start-up.
  # rcc writes each file's time into the program, and the files are new in
  # every build: the time is fixed (SOURCE_DATE_EPOCH's, when set, still wins)
  # so that two builds give the same bytes.
  add_custom_command(
    OUTPUT ${_dir}/qrc_varnok.cpp
    COMMAND ${CMAKE_COMMAND} -E env QT_RCC_SOURCE_DATE_OVERRIDE=1
            $<TARGET_FILE:Qt6::rcc> --name ${target} --no-compress --output ${_dir}/qrc_varnok.cpp ${_dir}/varnok.qrc
    DEPENDS ${_dir}/varnok.qrc ${_outputs} Qt6::rcc
    COMMENT "Packing the rendered pictures"
    VERBATIM)
  target_sources(${target} PRIVATE ${_dir}/qrc_varnok.cpp)
endfunction()

# Gives a Windows program its icon: a multi-size .ico made from our SVG, named
# IDI_ICON1, which is also the icon Qt gives the program's windows.
function(varnok_windows_icon target)
  set(_ico ${CMAKE_BINARY_DIR}/varnok.ico)
  set(_svg ${PROJECT_SOURCE_DIR}/assets/varnok.svg)
  add_custom_command(
    OUTPUT ${_ico}
    COMMAND ${VARNOK_RENDER_ICON} --ico ${_ico} ${_svg} 16 20 24 32 40 48 64 256
    DEPENDS ${VARNOK_RENDER_ICON_DEPENDS} ${_svg}
    COMMENT "Making varnok.ico"
    VERBATIM)
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.rc)
  file(CONFIGURE OUTPUT ${_rc} CONTENT "IDI_ICON1 ICON \"${_ico}\"\n")
  set_source_files_properties(${_rc} PROPERTIES OBJECT_DEPENDS ${_ico})
  target_sources(${target} PRIVATE ${_rc} ${_ico})
endfunction()
