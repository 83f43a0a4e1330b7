target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gctp_adapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nad27_zone_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spcs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spcs_zone_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spcs_zone_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utm.cpp
)
