# Where `cmake --install` and the Debian package put corvane, its libraries and its desktop
# files, under the install prefix (default /usr/local; /usr in the package).
#
# The shared libraries are corvane's own (no other program links them, and they have no
# versioned names to share by), so they go to a folder of their own, lib/<multiarch
# triplet>/corvane, as Debian keeps a program's private libraries. The programs that load them
# live there too (the client corvane-client and the filter entry corvane-filter, which the
# launcher bin/corvane starts); each program and library finds the libraries it needs or opens
# beside itself ($ORIGIN), and the client looks there for the add-in it registers. The build has
# the same shape in <build>/bin and <build>/lib.
include(GNUInstallDirs)
set(CORVANE_INSTALL_BINDIR bin)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CORVANE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/corvane)
else()
  set(CORVANE_INSTALL_LIBDIR lib/corvane)
endif()
set(CORVANE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/corvane)

# corvane_install_library(TARGET)
#
# Installs the shared or module library TARGET to the library folder with RUNPATH $ORIGIN, and
# builds it so too: in the build, every such library lies in <build>/lib as well. (A build
# RUNPATH that differs from the installed one is padded by CMake with empty entries, which the
# loader reads as the current directory.)
# Every library the product ships calls it in its own CMakeLists.txt, right after its
# add_library(); a back end of the toolkit does the same:
#
#   add_library(platform_toolkit_qt SHARED ...)
#   corvane_install_library(platform_toolkit_qt)
#
# The configure step stops on a library outside a tests/ folder that does not call it
# (corvane_check_installed_libraries below), so that none is left out of the package.
function(corvane_install_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON
                                             CORVANE_INSTALLED TRUE)
  install(TARGETS ${target} LIBRARY DESTINATION ${CORVANE_INSTALL_LIBDIR})
endfunction()

# corvane_test_library(TARGET)
#
# Marks TARGET, a library that only tests load (a fake back end, say), as not shipped, where it
# cannot live in a tests/ folder of its own.
function(corvane_test_library target)
  set_target_properties(${target} PROPERTIES CORVANE_TEST_ONLY TRUE)
endfunction()

# corvane_install_configured_file(TEMPLATE DESTINATION)
#
# Installs TEMPLATE, with its .in dropped, to DESTINATION under the prefix, with @CORVANE_PROGRAM@
# replaced by the full path of the installed corvane. The file is written at install time,
# because only then is the prefix certain: `cmake --install --prefix` and cpack choose it.
function(corvane_install_configured_file template destination)
  get_filename_component(name ${template} NAME_WLE)
  install(CODE "
    set(CORVANE_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CORVANE_INSTALL_BINDIR}/corvane\")
    set(corvane_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    message(STATUS \"Installing: \${corvane_file}\")
    configure_file(\"${template}\" \"\${corvane_file}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${corvane_file}\")
  ")
endfunction()

function(_corvane_check_installed_libraries_in directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(installed ${target} CORVANE_INSTALLED)
      get_target_property(test_only ${target} CORVANE_TEST_ONLY)
      if(NOT installed AND NOT test_only)
        message(FATAL_ERROR
          "The library ${target} (${directory}) is not installed: call "
          "corvane_install_library(${target}) after its add_library() (cmake/CorvaneInstall.cmake)")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    # Test libraries (the fake add-ins), benchmarks and fuzz targets are not shipped.
    if(NOT subdirectory MATCHES "/(tests|bench|fuzz)$")
      _corvane_check_installed_libraries_in(${subdirectory})
    endif()
  endforeach()
endfunction()

# corvane_check_installed_libraries(): called once at the end of the top CMakeLists.txt.
function(corvane_check_installed_libraries)
  _corvane_check_installed_libraries_in(${PROJECT_SOURCE_DIR})
endfunction()
