# The tables of tables/kx3catalogue.def, read by the build so that the
# per-table sources, the collectors' list and the tests' table lists come
# from the catalogue and stand in its order. Sets:
#   KX3_TABLES                 the tables' lower-case names, in catalogue order
#   KX3_TABLE_<t>_NAME         the upper-case name ("WRMAPP")
#   KX3_TABLE_<t>_CODE         the two-letter code ("wa")
# cmake runs again when the catalogue changes.
function(kx3_read_catalogue)
  set(def "${CMAKE_SOURCE_DIR}/tables/kx3catalogue.def")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
  file(STRINGS "${def}" lines REGEX "^KX3_TABLE\\(")
  set(tables)
  set(codes)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^KX3_TABLE\\(([a-z][a-z0-9]*), *([A-Z][A-Z0-9]*), *([a-z0-9][a-z0-9]), ")
      message(FATAL_ERROR "tables/kx3catalogue.def: a KX3_TABLE line the build cannot read: ${line}")
    endif()
    set(t "${CMAKE_MATCH_1}")
    if(t IN_LIST tables OR CMAKE_MATCH_3 IN_LIST codes)
      message(FATAL_ERROR "tables/kx3catalogue.def: table ${t} or code ${CMAKE_MATCH_3} stands twice")
    endif()
    list(APPEND tables "${t}")
    list(APPEND codes "${CMAKE_MATCH_3}")
    set(KX3_TABLE_${t}_NAME "${CMAKE_MATCH_2}" PARENT_SCOPE)
    set(KX3_TABLE_${t}_CODE "${CMAKE_MATCH_3}" PARENT_SCOPE)
  endforeach()
  set(KX3_TABLES "${tables}" PARENT_SCOPE)
endfunction()
