# Library of the services area.
