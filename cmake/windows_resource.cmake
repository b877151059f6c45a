# The program's icon and version information as a resource of a Windows
# executable. The icon file comes from a native build, which draws it
# (packaging/, where icotool is there): BACKUP_PROGRAM_ICON names it.
if(WIN32)
  enable_language(RC)
  set(BACKUP_PROGRAM_ICON "" CACHE FILEPATH
    "The program's icon file, made by a native build (build/packaging/brisquel-drawing-backup.ico)")
  if(NOT EXISTS "${BACKUP_PROGRAM_ICON}")
    message(FATAL_ERROR "BACKUP_PROGRAM_ICON names no icon file: a native build makes it "
      "(cmake --build build --target windows_icon)")
  endif()
endif()

# Gives `target` the icon and version information, described as
# `description`; nothing on other hosts.
function(add_program_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(resource_name ${target})
  # The copyright the Debian package's copyright file gives, for every host.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/copyright copyright_line REGEX "^Copyright: " LIMIT_COUNT 1)
  string(REPLACE "Copyright: " "Copyright " resource_copyright "${copyright_line}")
  set(resource_description ${description})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
  # windres reads the icon itself; a new icon must rebuild the resource.
  set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${BACKUP_PROGRAM_ICON})
endfunction()
