// What the agent tells the framework's HTTP face about metrics: the key
// columns of every table (from the catalogue), the tables scraped by
// default, and the agent's own figures.
#pragma once

// Called by LoadAgents once the tables are registered.
void kx3RegisterMetrics();
