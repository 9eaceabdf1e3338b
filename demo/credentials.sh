# The demo's login and passwords, sourced by setup.sh (which writes them,
# encrypted, into the agent's configuration) and world.sh (which gives the
# same login to the development management server). Each can be overridden
# from the environment.
demo_login=${KX3_DEMO_LOGIN:-kx3demo}
login_password=${KX3_DEMO_LOGIN_PASSWORD:-kx3demo-login}
keystore_password=${KX3_DEMO_KEYSTORE_PASSWORD:-kx3demo-keystore}
db_password=${KX3_DEMO_DB_PASSWORD:-kx3demo-db}
