target_sources(velk_core PRIVATE
  src/net/client_errors.cpp
  src/net/curl_on_demand.cpp
  src/net/http_client.cpp
  src/net/query_escape.cpp
  src/net/reason_phrase.cpp
  src/net/redact.cpp)
