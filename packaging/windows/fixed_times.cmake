# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by CPack between staging the files and packing them: every staged file
# takes the time of the commit (SOURCE_DATE_EPOCH), so the ZIP and the
# installer hold no build time and the same commit packs to the same bytes.
# An empty SOURCE_DATE_EPOCH counts as unset, as for the compilers.
set(_time "$ENV{SOURCE_DATE_EPOCH}")
if(_time STREQUAL "")
  return()
endif()
if(NOT _time MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${_time}', not a time in seconds since 1970")
endif()
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@${_time}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
