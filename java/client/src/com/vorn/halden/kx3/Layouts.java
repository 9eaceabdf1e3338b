package com.vorn.halden.kx3;

/**
 * Result layouts of the data-access classes that the management server and
 * the product database serve. Column 0 is a row key that the agent never
 * reads; every other index is the one the agent's collector reads into the
 * field of the same name. Columns no collector reads still carry a value
 * (named here) so a row is complete. The WRM and CAT layouts are built by
 * {@link HistoryColumns}. java/client/COLUMNS.md describes every column.
 */
public final class Layouts {
    private Layouts() {
    }

    /** Policy groups with their status (PCYGRPSTAT, PCYGRPPROP). */
    public static final Layout DB_LEVEL_ONE = Layout.of("DBLevelOne",
            "KEY", "PCYGRPNAME", "PCYGRPID", "STATUSDISP", "STATUS", "TMLASTUPLD", "TMLASTEVT",
            "AGTAVA:i", "AVAVIOEVTS:i", "AVAVIOLTNS:i", "PERFVLTN:i", "PERFVLTNEV:i",
            "TOTALTRANS:i", "VIOLPCYS:i", "TOTALPCYS:i", "NUMHRS:i", "AGTON:i", "AGTTOT:i",
            "CATEGTYPE", "AVASTDISP", "AVASTATUS", "PCTMV:i", "PCTTRANAVA:i", "PCTTHRVL:i",
            "CATEGID:i");

    /** Policies of a group with their status (PCYSTATUS, PCYPROP). */
    public static final Layout DB_LEVEL_TWO = Layout.of("DBLevelTwo",
            "KEY", "PCYID", "PCYNAME", "STATUS", "STATUSDISP", "PCYTYPE", "AGTGRP", "TMLASTEVT",
            "THRESHOLD", "TMLASTUPLD", "NUMAGTS:i", "AGTAVA:i", "AVGRESPTIM:i", "MAXRESPTIM:i",
            "MINRESPTIM:i", "PERFVLTNEV:i", "AVAVIOEVTS:i", "TOTALTRANS:i", "PERFVLTN:i",
            "AVAVIOLTNS:i", "DURATION:i", "NUMHRS:i", "AGTON:i", "AVASTDISP", "AVASTATUS",
            "PCTTRANAVA:i", "PCTTHRVL:i");

    /** Monitored relations (agent and transaction) of a policy (PCYAGTSTAT, PCYAGTPROP). */
    public static final Layout DB_LEVEL_THREE = Layout.of("DBLevelThree",
            "KEY", "PCYID", "RELMAPID", "AGTID", "PCYNAME", "TRNSTAT", "TRNSTATDSP", "PCYTYPE",
            "AGTNAME", "AGTAVASTAT", "AGTAVADISP", "TMLASTEVT", "THRESHOLD", "TMLASTUPLD",
            "AVGRESPTIM:i", "MAXRESPTIM:i", "MINRESPTIM:i", "PERFVLTNEV:i", "AVAVIOEVTS:i",
            "TOTALTRANS:i", "PERFVLTN:i", "AVAVIOLTNS:i", "DURATION:i", "NUMHRS:i", "AVASTDISP",
            "AVASTATUS", "PCTTRANAVA:i", "PCTTHRVL:i");

    /** Transactions of one agent under one policy (TRANNAME, TRANPROP). */
    public static final Layout DB_LEVEL_FOUR = Layout.of("DBLevelFour",
            "KEY", "DURATION:i", "NUMHRS:i", "AVGRESPTIM:i", "MAXRESPTIM:i", "MINRESPTIM:i",
            "TOTALTRANS:i", "PERFVLTN:i", "PCTTHRVL:i", "AVAVIOLTNS:i", "PCTTRANAVA:i",
            "TRANSUC:i", "TRANFAI:i", "TRANABO:i", "RELMAPID", "APPID", "AGTNAME", "UNAME",
            "APPNAME", "APPPROP", "TRANAME", "TRANPROP", "TRANID", "PCYNAME", "TRNSTAT",
            "TRNSTATDSP", "AVASTDISP", "AVASTATUS", "AGTAVASTAT", "AGTAVADISP", "TMLASTEVT",
            "THRESHOLD", "TRNUM");

    /** Aggregate intervals of one relation over time (PCYAGTOTOT). */
    public static final Layout AGGREGATES_OVER_TIME = Layout.of("AggregatesOverTime",
            "KEY", "COLLTIMDAT", "COLLTIMSPN:i", "AVGRESPTIM:i", "MINRESPTIM:i", "MAXRESPTIM:i",
            "TOTALTRANS:i", "THRSHVIOLS:i", "FAILURECT:i", "ABORTCT:i");

    /** Nodes of an application's topology with aggregate figures (PCYAGTAGTP). */
    public static final Layout APP_AGGREGATE_TOPOLOGY = Layout.of("AppAggregateTopology",
            "KEY", "WORSTSTATF", "WORSTSTAT", "LONGHSTNM", "SHORTHSTNM", "NODETYPE", "APPNAME",
            "APPGRP", "APPINST", "ROWID:i", "TOTRESPTIM:i", "AVGRESPTIM:i", "AVGRTRSPTM:i",
            "SUCCESSCT:i", "FAILURECT:i", "ABORTCT:i", "PARNTROWID", "AGGSLOW:i", "AGGFAST:i",
            "THRESHOLDMS:i", "TIMESTAMP");

    /** Root instances of one relation over time (PCYAGTILST). */
    public static final Layout INSTANCES_OVER_TIME = Layout.of("InstancesOverTime",
            "KEY", "INSTID:i", "TIMESTAMP", "INSTROOTID", "INSTSTATUS", "RESPTIMMS:i",
            "VIOLATFLAG:i");

    /** Nodes of one instance's topology (PCYAGTITOP). */
    public static final Layout APP_INSTANCE_TOPOLOGY = Layout.of("AppInstanceTopology",
            "KEY", "WORSTSTATV", "WORSTSTAT", "LONGHSTNM", "SHORTHSTNM", "INSTABRTCT:i",
            "APPNAME", "APPGRP", "APPINST", "TOPOROWID:i", "TOTRESPTIM:i", "AVGRESPTIM:i",
            "AVGRTRSPTM:i", "SUCCESSCT:i", "FAILURECT:i", "ABORTCT:i", "PARNTROWID",
            "AGGSLOW:i", "AGGFAST:i");

    /** Category types known to the server (CATTYPE). */
    public static final Layout CATEGORY_TYPES = Layout.of("GetAllCategoryType",
            "KEY", "CATEGTYPE");

    /** The management server's own details (PROPERTIES). */
    public static final Layout SERVER_DETAILS = Layout.of("ManagementServerDetails",
            "KEY", "SERVERHOST", "SERVERVERSION", "SERVERNAME", "SERVERSTATUS", "DBTYPE",
            "DBNAME", "STARTED", "POLICYGROUPS:i", "POLICIES:i", "AGENTS:i", "RELATIONS:i");

    /** Aggregate history rows of the product database (PCYAGTOTOH). */
    public static final Layout AGGREGATE_HISTORY = Layout.of("DatabaseAgentOTOH",
            "KEY", "COLLTIMDAT", "COLLTIMSPN:i", "AVGRESPTIM:i", "MINRESPTIM:i", "MAXRESPTIM:i",
            "TOTALTRANS:i", "THRSHVIOLS:i", "FAILURECT:i", "ABORTCT:i", "PCYGRPNAME",
            "PCYGRPID", "PCYNAME", "PCYID", "RELMAPID", "AGTNAME", "APPNAME", "APPID",
            "USERNAME", "USERID", "TRANNAME", "TRANID", "AGGRID:i", "AVA:i", "CATEGTYPE",
            "SUCCCOUNT:i");

    /** Instance history rows of the product database (PCYAGTITOH). */
    public static final Layout INSTANCE_HISTORY = Layout.of("DatabaseAgentITOH",
            "KEY", "INSTDAT", "INSTTYPE", "PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID",
            "RELMAPID", "AGTNAME", "APPNAME", "APPID", "USERNAME", "USERID", "TRANNAME",
            "TRANID", "CATEGTYPE", "INSTID:i", "INSTROOTID", "RESPTIM:i");
}
