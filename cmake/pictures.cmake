# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The picture renderer (packaging/render), a build-machine tool, and the
# rules that turn our SVG pictures into what the program draws where Qt has
# no Svg module: PNGs at 1x and 2x, and the Windows icon.
#
# Sets VARNOK_RENDER_ICON (the command) and VARNOK_RENDER_ICON_DEPENDS (what a
# custom command that runs it depends on).

if(WIN32)
  set(_png_pictures_default ON)
else()
  set(_png_pictures_default OFF)
endif()
option(VARNOK_PNG_PICTURES
       "Draw the pictures from PNGs rendered at build time, for a Qt without Qt Svg"
       ${_png_pictures_default})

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

# Gives target the pictures of assets/varnok.qrc as PNGs, under the same
# resource names with .png and @2x.png in place of .svg.
function(varnok_png_pictures target)
  set(_qrc_in ${PROJECT_SOURCE_DIR}/assets/varnok.qrc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qrc_in})
  file(STRINGS ${_qrc_in} _entries REGEX "<file>[^<]+\\.svg</file>")
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
  set(_pngs)
  set(_files)
  foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE ".*<file>([^<]+)\\.svg</file>.*" "\\1" _name "${_entry}")
    set(_svg ${PROJECT_SOURCE_DIR}/assets/${_name}.svg)
    foreach(_scale 1 2)
      if(_scale EQUAL 1)
        set(_file ${_name}.png)
      else()
        set(_file ${_name}@${_scale}x.png)
      endif()
      add_custom_command(
        OUTPUT ${_dir}/${_file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
        COMMAND ${VARNOK_RENDER_ICON} --scale ${_scale} ${_svg} ${_dir}/${_file}
        DEPENDS ${VARNOK_RENDER_ICON_DEPENDS} ${_svg}
        COMMENT "Rendering ${_file}"
        VERBATIM)
      list(APPEND _pngs ${_dir}/${_file})
      string(APPEND _files "    <file>${_file}</file>\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${_dir}/varnok.qrc CONTENT
       "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/pictures\">\n${_files}  </qresource>\n</RCC>\n")
  # rcc is run here rather than by AUTORCC, which would look for the PNGs
  # before they are rendered. Its static initialiser registers the pictures.
  # rcc writes each file's time into the program, and the PNGs are new in
  # every build: the time is fixed (SOURCE_DATE_EPOCH's, when set, still wins)
  # so that two builds give the same bytes.
  add_custom_command(
    OUTPUT ${_dir}/qrc_varnok.cpp
    COMMAND ${CMAKE_COMMAND} -E env QT_RCC_SOURCE_DATE_OVERRIDE=1
            $<TARGET_FILE:Qt6::rcc> --name ${target} --output ${_dir}/qrc_varnok.cpp ${_dir}/varnok.qrc
    DEPENDS ${_dir}/varnok.qrc ${_pngs} Qt6::rcc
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
