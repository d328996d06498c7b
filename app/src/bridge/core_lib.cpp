// Entry object of the bridge: loads app_core and holds the CoreApi.
