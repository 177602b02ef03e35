# The targets of the test passes, defined once every target exists: each pass
# builds only the test programs it runs.

# kestovar_targets_below(<var> <dir>): the targets defined in the folder and in
# the folders added below it.
function(kestovar_targets_below var dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kestovar_targets_below(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# kestovar_add_pass_targets(): test_programs_core builds every test program
# whose cases are not labelled app_* (with the shared libraries whose exports
# are checked), test_programs_app the rest (with the program they start).
function(kestovar_add_pass_targets)
  kestovar_targets_below(targets ${CMAKE_SOURCE_DIR}/tests)
  add_custom_target(test_programs_core)
  add_custom_target(test_programs_app)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    kestovar_line_tables_only(${t})
    kestovar_unoptimised_test(${t})
    if(t MATCHES "^app_")
      add_dependencies(test_programs_app ${t})
    else()
      add_dependencies(test_programs_core ${t})
    endif()
  endforeach()
  foreach(lib korvane melisco)
    if(TARGET ${lib})
      add_dependencies(test_programs_core ${lib})
    endif()
  endforeach()
endfunction()

