/*
 * Holds the fixed table of resident sheet schemas and answers lookups in it by slot number or by
 * sheet name. Each row joins a name, a version and a record size, and some rows also point at a
 * list of field names, taken from this file or from the shared schema header. A row's position is
 * its slot, so the order of the table is part of its contract. Both lookups return a pointer into
 * the same constant static table, or null, and callers neither own nor free it. A found row can
 * then be turned into the DatasheetSchema form through schema().
 */
#include <app/common/ds/DatasheetRegistry.h>

#include <cstring>

#include <app/common/ds/DatasheetSchemas.h>

namespace vireo::ds {
namespace {
// Names stand in record order, so moving one changes which value it labels. The row's size has to
// agree with the list: six four-byte fields make the 24 bytes given for "r_vireo". The macro
// recounts the names by itself after an edit, but the size and version in the row are typed by
// hand and must be updated with it.
const char* const kVireo[] = {
    "fVal",
    "iVal1",
    "sResourceName",
    "fPosX",
    "fPosY",
    "fPosZ",
};
// Read as bit widths, the digits in the prefixes pack into whole 32-bit words. The first five
// fields take 20 bytes, then i15 + i15 + u1 + u1 fill one word exactly, as do i15 + u8 + u8 + u1.
// The last word holds u16 + i15, and the total is 11 words, the 44 bytes of the "r_zonelist" row.
// This is why narrow fields such as u1OnDisk2 sit between unrelated ones: regrouping them by topic
// would change the packing.
const char* const kZonelist[] = {
    "sZone",
    "sArea",
    "fMovieTotalTimeSec",
    "iImageSize",
    "sAnnalisCrossVfxPackPath",
    "i15FriendZoneNum",
    "i15OriginalZoneNum",
    "u1OnDisk0",
    "u1OnDisk1",
    "i15GuiSharedZoneNum",
    "u8RefZoneNum0",
    "u8RefZoneNum1",
    "u1OnDisk2",
    "u8RefZoneNum2",
    "u8RefZoneNum3",
    "u8RefZoneNum4",
    "u8RefZoneNum5",
    "u8RefZoneNum6",
    "u8RefZoneNum7",
    "u8RefZoneNum8",
    "u8RefZoneNum9",
    "u8RefZoneNum10",
    "u1OnDisk3",
    "u1On1stLayerPS3",
    "u1On2ndtLayerPS3",
    "u1LayerIndexX360",
    "u1IsUsedBeta",
    "u1IsUsedTGS",
    "u1IsUsedE3",
    "u1IsDebug",
    "u4MaxMission",
    "u16SortOrder",
    "i15SubModuleNum",
};
// The same packing gives five words, the row's 20 bytes. A field that does not fit in the bits
// left starts a new word: f15/128InnerDis and f15/128OuterDis use 30 bits, so f15/128RayLength
// opens the third word and shares it with u4 + u4 + u8, 31 bits in all.
const char* const kBtWander[] = {
    "f15/128NearDistance",
    "f15/128FarDistance",
    "u1NotRotToTarget",
    "u1NotExecAb",
    "f15/128InnerDis",
    "f15/128OuterDis",
    "f15/128RayLength",
    "u4MoveMotType",
    "u4MoveAlgo",
    "u8MoveAngleRand",
    "f15/128MoveTimeEx",
    "f15/128MoveTimeRandEx",
    "f15/128IntervalTime",
    "f15/128IntervalTimeRand",
};
// Two integers and 58 string fields, numbered 0 to 57, take 60 words or 240 bytes. The six one-bit
// fields share one more word, which gives the 244 bytes of "r_charaset" and 66 names in total.
const char* const kCharaset[] = {
    "iMemorySizeLimit",
    "iVideoMemorySizeLimit",
    "sCharaSpecId0",
    "sCharaSpecId1",
    "sCharaSpecId2",
    "sCharaSpecId3",
    "sCharaSpecId4",
    "sCharaSpecId5",
    "sCharaSpecId6",
    "sCharaSpecId7",
    "sCharaSpecId8",
    "sCharaSpecId9",
    "sCharaSpecId10",
    "sCharaSpecId11",
    "sCharaSpecId12",
    "sCharaSpecId13",
    "sCharaSpecId14",
    "sCharaSpecId15",
    "sCharaSpecId16",
    "sCharaSpecId17",
    "sCharaSpecId18",
    "sCharaSpecId19",
    "sCharaSpecId20",
    "sCharaSpecId21",
    "sCharaSpecId22",
    "sCharaSpecId23",
    "sCharaSpecId24",
    "sCharaSpecId25",
    "sCharaSpecId26",
    "sCharaSpecId27",
    "sCharaSpecId28",
    "sCharaSpecId29",
    "sCharaSpecId30",
    "sCharaSpecId31",
    "sCharaSpecId32",
    "sCharaSpecId33",
    "sCharaSpecId34",
    "sCharaSpecId35",
    "sCharaSpecId36",
    "sCharaSpecId37",
    "sCharaSpecId38",
    "sCharaSpecId39",
    "sCharaSpecId40",
    "sCharaSpecId41",
    "sCharaSpecId42",
    "sCharaSpecId43",
    "sCharaSpecId44",
    "sCharaSpecId45",
    "sCharaSpecId46",
    "sCharaSpecId47",
    "sCharaSpecId48",
    "sCharaSpecId49",
    "sCharaSpecId50",
    "sCharaSpecId51",
    "sCharaSpecId52",
    "sCharaSpecId53",
    "sCharaSpecId54",
    "sCharaSpecId55",
    "sCharaSpecId56",
    "sCharaSpecId57",
    "u1PartyLoadRequestIndex0",
    "u1PartyLoadRequestIndex1",
    "u1PartyLoadRequestIndex2",
    "u1PartyLoadRequestIndex3",
    "u1PartyLoadRequestIndex4",
    "u1PartyLoadRequestIndex5",
};
// Shared by the "r_def_styles", "r_dbg_styles" and "r_e3_styles" rows, which also carry one
// version and one size. A change here alters all three, so their rows have to be changed together.
const char* const kStyles[] = {
    "sResourceId",
};

// For a table whose field names are not supplied. The null list is paired with a count of 0, so
// code that walks descriptorCount entries never touches the pointer, while the known number of
// fields is kept apart in the last member. "r_script" becomes {..., 44, nullptr, 0, 11}.
#define VIREO_ROW(name, version, size, listed) {name, version, size, nullptr, 0, listed}
// Counts the names at compile time, so both counts follow the list; kStyles gives 1 and 1. The
// argument must be a real array whose size is visible here: with a plain pointer, sizeof would
// measure the pointer and the count would be wrong without any compile error.
#define VIREO_ROW_D(name, version, size, list) {name, version, size, list, sizeof(list) / sizeof(list[0]), sizeof(list) / sizeof(list[0])}

// Versions not fixed elsewhere are the FNV-1a hash of the sheet name; vireo-pack writes the
// same numbers, since both read this table.
const ResidentSchema kRows[kResidentSchemaCount] = {
    VIREO_ROW_D("r_vireo", 0xE1F33C1Cu, 24, kVireo),  // 0
    VIREO_ROW_D("r_charaspec", 0x6ABE752Au, 96, schema::kCharaSpecFields),  // 1
    VIREO_ROW("r_script", 0x605246EDu, 44, 11),  // 2
    VIREO_ROW_D("r_bt_ability", 0x7B416CE9u, 196, schema::kBtAbilityFields),  // 3
    VIREO_ROW_D("r_bt_chspec", 0x8E640CA3u, 460, schema::kBtChspecFields),  // 4
    VIREO_ROW_D("r_bt_const", 0x7D3E8E6Cu, 8, schema::kBtConstFields),  // 5
    VIREO_ROW_D("r_damagesrc", 0x5733A605u, 280, schema::kDamageSourceFields),  // 6
    VIREO_ROW("r_charafamily", 0xB208F135u, 96, 79),  // 7
    VIREO_ROW_D("r_item", 0x2321A8BDu, 52, schema::kItemFields),  // 8
    VIREO_ROW_D("r_status_eff", 0x7F31A5B4u, 32, schema::kStatusEffectFields),  // 9
    VIREO_ROW("r_ai", 0xAB01F32Cu, 36, 18),  // 10
    VIREO_ROW_D("r_succession", 0x9E3ECA79u, 12, schema::kSuccessionFields),  // 11
    VIREO_ROW_D("r_mapset", 0x75DE5B6Eu, 120, schema::kMapSetFields),  // 12
    VIREO_ROW_D("r_charaset", 0xE4DD931Eu, 244, kCharaset),  // 13
    VIREO_ROW_D("r_party", 0x26F0E74Au, 92, schema::kPartyFields),  // 14
    VIREO_ROW("r_charamdllst", 0x476830F7u, 96, 0),  // 15
    VIREO_ROW("r_soundfdic%s", 0x69E72D23u, 4, 0),  // 16
    VIREO_ROW_D("r_bt_wander", 0xB93E3EDCu, 20, kBtWander),  // 17
    VIREO_ROW_D("r_bt_scene", 0x2E7CD1BBu, 68, schema::kBtSceneFields),  // 18
    VIREO_ROW("r_attreff", 0x3B874CE4u, 272, 68),  // 19
    VIREO_ROW_D("r_btcamartsct", 0x5E6C717Fu, 196, schema::kBtCamArtsCutFields),  // 20
    VIREO_ROW_D("r_btcamartssq", 0x884FFF25u, 156, schema::kBtCamArtsSeqFields),  // 21
    VIREO_ROW("r_eventflag", 0x3AE24A14u, 4, 1),  // 22
    VIREO_ROW("r_treasurebox", 0x62DF4DF4u, 8, 3),  // 23
    VIREO_ROW("r_savepoint", 0xB0A7D1A3u, 8, 4),  // 24
    VIREO_ROW("r_movie", 0x67C2D52Eu, 8, 0),  // 25
    VIREO_ROW_D("r_itemwp", 0x50D1CE8Au, 116, schema::kItemWpFields),  // 26
    VIREO_ROW("r_state_snd", 0x5F77C06Fu, 140, 50),  // 27
    VIREO_ROW("r_mission", 0xFC5F80B0u, 8, 3),  // 28
    VIREO_ROW_D("r_bt_chprp", 0x48AE85E0u, 16, schema::kBtChprpFields),  // 29
    VIREO_ROW("r_acteff", 0x092F5D35u, 12, 3),  // 30
    VIREO_ROW_D("r_btautoablty", 0xC849F4FBu, 32, schema::kBtAutoAbilityFields),  // 31
    VIREO_ROW("r_fldcam", 0x87387917u, 156, 47),  // 32
    VIREO_ROW("r_characrest", 0xFCF8467Cu, 16, 0),  // 33
    VIREO_ROW_D("r_shop", 0x5E267BC2u, 156, schema::kShopFields),  // 34
    VIREO_ROW("r_ptrank", 0xE4CAD6CCu, 4, 0),  // 35
    VIREO_ROW("r_evoice", 0xD25AB8B5u, 12, 20),  // 36
    VIREO_ROW_D("r_atclip", 0x622DE4FDu, 20, schema::kAtClipFields),  // 37
    VIREO_ROW_D("r_spablty", 0x0156BD71u, 8, schema::kSpAbilityFields),  // 38
    VIREO_ROW_D("r_monsbk", 0xF6DE276Au, 76, schema::kMonsterBookFields),  // 39
    VIREO_ROW_D("r_zonelist", 0xEE4DA674u, 44, kZonelist),  // 40
    VIREO_ROW("r_btstab", 0xADB6DDB0u, 132, 80),  // 41
    VIREO_ROW("r_gatetab", 0x8723FF28u, 44, 11),  // 42
    VIREO_ROW("r_annalis", 0x6A605E18u, 36, 30),  // 43
    VIREO_ROW("r_searchitem", 0x2CF9A90Du, 36, 25),  // 44
    VIREO_ROW("r_weather", 0x08F6BD46u, 56, 17),  // 45
    VIREO_ROW("r_sceneattri", 0x5996B53Cu, 8, 7),  // 46
    VIREO_ROW("r_aispec", 0xBFECDF7Fu, 116, 36),  // 47
    VIREO_ROW("r_spotlight", 0x8E2B3482u, 80, 20),  // 48
    VIREO_ROW("r_select", 0xE8398EC6u, 80, 31),  // 49
    VIREO_ROW("r_ch_cinema", 0x50E6D141u, 20, 9),  // 50
    VIREO_ROW("r_noticept", 0x6FDB411Au, 16, 4),  // 51
    VIREO_ROW("r_puzzle", 0x4A35FFB2u, 52, 14),  // 52
    VIREO_ROW("r_wind", 0xC4FEC734u, 36, 9),  // 53
    VIREO_ROW("r_windset", 0x4D68DDFCu, 24, 6),  // 54
    VIREO_ROW("r_talk", 0xB8E6C108u, 60, 47),  // 55
    VIREO_ROW_D("r_pasv_ablty", 0xBD1EBCF9u, 12, schema::kPasvAbilityFields),  // 56
    VIREO_ROW("r_sdmasts", 0x7EEDD2A1u, 36, 9),  // 57
    VIREO_ROW("r_charatrans", 0xB18D102Du, 16, 4),  // 58
    VIREO_ROW("r_gimmicstate", 0x26EC37C1u, 68, 20),  // 59
    VIREO_ROW("r_talkspec", 0x9F4BA863u, 8, 5),  // 60
    VIREO_ROW_D("r_dlc", 0x51EA751Fu, 200, schema::kDlcFields),  // 61
    VIREO_ROW("r_brastclock", 0xCEF75FA0u, 52, 16),  // 62
    VIREO_ROW("r_secret_abi", 0xDB8824C7u, 8, 4),  // 63
    VIREO_ROW("r_globalse", 0x52869E51u, 8, 2),  // 64
    VIREO_ROW("r_enhance", 0x02C7EAC8u, 40, 57),  // 65
    VIREO_ROW("r_enscale", 0xC3988DA9u, 4, 1),  // 66
    VIREO_ROW("r_lightanim", 0x7D8B2AFBu, 24, 6),  // 67
    VIREO_ROW("r_bt_voice", 0xE2C4B7D1u, 44, 11),  // 68
    VIREO_ROW("r_staff", 0x08552DA4u, 8, 9),  // 69
    VIREO_ROW("r_cnmcmdofs", 0x4B030CF8u, 4, 13),  // 70
    VIREO_ROW("r_storeoffer", 0x0D7AC18Bu, 24, 15),  // 71
    VIREO_ROW("r_npc_def", 0x5F296E59u, 52, 37),  // 72
    VIREO_ROW("r_mob_list", 0xEA487F99u, 80, 20),  // 73
    VIREO_ROW("r_mob_sch", 0x25019BD9u, 60, 32),  // 74
    VIREO_ROW("r_mob_def", 0xFC31B474u, 8, 2),  // 75
    VIREO_ROW("r_environ", 0xAB9C7247u, 28, 9),  // 76
    VIREO_ROW("r_fao_list", 0x0E29AC15u, 256, 128),  // 77
    VIREO_ROW("r_fao_sch", 0xEC1F0CADu, 60, 37),  // 78
    VIREO_ROW("r_fao_def", 0x545E56F0u, 28, 12),  // 79
    VIREO_ROW("r_fao_style", 0x393DCABAu, 68, 27),  // 80
    VIREO_ROW("r_plan_map", 0x75DE5B6Eu, 120, 52),  // 81
    VIREO_ROW("r_bt_sct_sch", 0xAD072364u, 116, 59),  // 82
    VIREO_ROW("r_bt_sct_atr", 0xBC8EEFA3u, 8, 2),  // 83
    VIREO_ROW_D("r_bt_enc_atr", 0xDE3115D9u, 16, schema::kBtEncAtrFields),  // 84
    VIREO_ROW("r_shutter", 0x765E0D57u, 64, 18),  // 85
    VIREO_ROW("r_shuttersch", 0x016C82EFu, 92, 75),  // 86
    VIREO_ROW("r_charavari", 0xFD7844F1u, 384, 160),  // 87
    VIREO_ROW("r_bgm_schedule", 0xA693F918u, 84, 42),  // 88
    VIREO_ROW("r_deathzone", 0x2D3EF2BAu, 40, 10),  // 89
    VIREO_ROW("r_deathzonesch", 0xB8D4DFD0u, 156, 74),  // 90
    VIREO_ROW_D("r_def_styles", 0x9CA1972Fu, 4, kStyles),  // 91
    VIREO_ROW_D("r_dbg_styles", 0x9CA1972Fu, 4, kStyles),  // 92
    VIREO_ROW_D("r_e3_styles", 0x9CA1972Fu, 4, kStyles),  // 93
    VIREO_ROW("r_bgm_area", 0xC118EB60u, 12, 3),  // 94
    VIREO_ROW("r_clock", 0x1F0B1AF0u, 4, 1),  // 95
    VIREO_ROW("r_npcinte_list", 0x1AEF2632u, 172, 128),  // 96
    VIREO_ROW("r_npcinte_sch", 0x18FB5FC4u, 28, 20),  // 97
    VIREO_ROW("r_npcinte_def", 0x2B3DD88Du, 8, 2),  // 98
    VIREO_ROW("r_bindint_sty", 0xA3644A27u, 20, 25),  // 99
    VIREO_ROW("r_effect_sch", 0x244CCE1Eu, 36, 26),  // 100
    VIREO_ROW("r_evnt_glbpos", 0x084C284Bu, 8, 3),  // 101
    VIREO_ROW("r_field_global", 0xD013E0D4u, 8, 2),  // 102
    VIREO_ROW("r_effect_type", 0xED90664Cu, 12, 3),  // 103
    VIREO_ROW("r_bl_link_att", 0x75914D89u, 28, 7),  // 104
    VIREO_ROW_D("r_charaexinfo", 0x201003E8u, 4, schema::kCharaExInfoFields),  // 105
    VIREO_ROW("r_mapblock", 0x40E6A1C9u, 8, 2),  // 106
    VIREO_ROW("r_train", 0xF67F3F44u, 40, 17),  // 107
    VIREO_ROW("r_trainsch", 0x9CD5361Eu, 12, 8),  // 108
    VIREO_ROW_D("r_post_list", 0x28B35019u, 28, schema::kPostListFields),  // 109
    VIREO_ROW("r_def_ablty", 0x087A2201u, 4, 1),  // 110
    VIREO_ROW("r_dbg_ablty", 0x087A2201u, 4, 1),  // 111
    VIREO_ROW("r_e3_ablty", 0x087A2201u, 4, 1),  // 112
    VIREO_ROW_D("r_bt_state", 0xE5FF920Eu, 320, schema::kBtStateFields),  // 113
    VIREO_ROW("r_field_script", 0xC205A018u, 8, 7),  // 114
    VIREO_ROW("r_eventlist", 0xDF81D5A6u, 4, 2),  // 115
    VIREO_ROW_D("r_bt_aggressive", 0x6A610934u, 20, schema::kBtAggressiveFields),  // 116
    VIREO_ROW("r_area_info", 0xFAA3B450u, 8, 2),  // 117
    VIREO_ROW_D("r_bt_ab_rep", 0x8084D5FAu, 16, schema::kBtAbRepFields),  // 118
    VIREO_ROW("r_stream", 0x30BF7D9Eu, 4, 1),  // 119
    VIREO_ROW("r_streamsch", 0xDCFB9E1Cu, 36, 50),  // 120
    VIREO_ROW_D("r_item_abi", 0x18CBCE84u, 16, schema::kItemAbiFields),  // 121
    VIREO_ROW("r_relativetimer", 0xF9AE0767u, 24, 6),  // 122
    VIREO_ROW("r_station", 0x13C76142u, 60, 16),  // 123
    VIREO_ROW("r_quest", 0xD2439C98u, 72, 18),  // 124
    VIREO_ROW("r_fldtyp_book", 0x65C35733u, 16, 4),  // 125
    VIREO_ROW_D("r_bt_score_rslt", 0x75CEA3F5u, 12, schema::kBtScoreRsltFields),  // 126
    VIREO_ROW_D("r_quest_ctrl", 0x544DBBE4u, 92, schema::kQuestCtrlFields),  // 127
    VIREO_ROW_D("r_destpoint", 0xAAED8908u, 48, schema::kDestPointFields),  // 128
    VIREO_ROW_D("r_place_name", 0x6F40A3A1u, 28, schema::kPlaceNameFields),  // 129
    VIREO_ROW_D("r_item_mat", 0xD09B14CCu, 32, schema::kItemMatFields),  // 130
    VIREO_ROW_D("r_map_layer", 0xB62B4A56u, 48, schema::kMapLayerFields),  // 131
    VIREO_ROW("r_item_drop", 0x2BA8C7FBu, 84, 21),  // 132
    VIREO_ROW("r_colorcorrect", 0xE313A8CDu, 24, 6),  // 133
    VIREO_ROW("r_posmarker", 0xF436AA6Eu, 16, 4),  // 134
    VIREO_ROW("r_colorcustom", 0xD0C5FE9Au, 172, 51),  // 135
    VIREO_ROW("r_bttestmap", 0xD0D091CAu, 8, 2),  // 136
    VIREO_ROW_D("r_btdailyadjust", 0x270D8042u, 32, schema::kBtDailyAdjustFields),  // 137
    VIREO_ROW("r_telepopoint", 0x8F9FA09Fu, 20, 6),  // 138
    VIREO_ROW_D("r_storymonster", 0x97786223u, 4, schema::kStoryMonsterFields),  // 139
    VIREO_ROW_D("r_decoration", 0xC781F120u, 36, schema::kDecorationFields),  // 140
    VIREO_ROW("r_tsycolosseum", 0x4C858050u, 36, 15),  // 141
    VIREO_ROW("r_deathzonepop", 0x13A22749u, 136, 55),  // 142
    VIREO_ROW("r_deathzonelev", 0x309FF089u, 4, 1),  // 143
    VIREO_ROW("r_deathzoneatr", 0x65E40927u, 4, 3),  // 144
    VIREO_ROW_D("r_bt_upgrade", 0xA6400BEFu, 104, schema::kBtUpgradeFields),  // 145
    VIREO_ROW("r_chractexist", 0xEB0CDEC2u, 40, 301),  // 146
    VIREO_ROW_D("r_reward", 0x9A8A0061u, 8, schema::kRewardFields),  // 147
    VIREO_ROW("r_enhance_act", 0x203CD97Bu, 76, 73),  // 148
    VIREO_ROW("r_decocamera", 0x81026F6Cu, 24, 6),  // 149
    VIREO_ROW("r_txt_opt", 0x5FFD0474u, 4, 1),  // 150
    VIREO_ROW_D("r_bt_abi_grow", 0x2FCEAB35u, 184, schema::kBtAbiGrowFields),  // 151
    VIREO_ROW("r_sns_npc_spec", 0x02053296u, 4, 1),  // 152
    VIREO_ROW_D("r_mpinf_grp", 0xA81CD0AAu, 12, schema::kMapInfoGroupFields),  // 153
    VIREO_ROW_D("r_loc_name", 0x4953CD41u, 20, schema::kLocNameFields),  // 154
    // The battle tables the game database keeps resident beside the registry's own: the chain
    // bonuses (whose index the battle's expressions build), the battle voices and the forced
    // battle states. No reader takes their fields by name; the chain bonus reads word 0.
    VIREO_ROW("r_btchbns", 0x515834BCu, 4, 0),  // 155
    VIREO_ROW("r_btvoice", 0x949CF85Au, 4, 0),  // 156
    VIREO_ROW("r_bt_st_force", 0x6294529Au, 4, 0),  // 157
};

#undef VIREO_ROW
#undef VIREO_ROW_D
}  // namespace

// The slot is used directly as the index, so inserting or moving a row renumbers those after it
// and would break kSoundDictionarySlot, which expects "r_soundfdic%s" at 16. Slot 157 is the last
// valid one and 158 gives null. As the parameter is unsigned, a negative value passed in wraps to
// a large number and also gives null.
const ResidentSchema* residentSchema(std::uint32_t slot) { return slot < kResidentSchemaCount ? &kRows[slot] : nullptr; }

// A linear, case-sensitive search in slot order where the first match wins. The name is the only
// key, since versions repeat: "r_mapset" and "r_plan_map" have the same version and size.
const ResidentSchema* findResidentSchema(const char* name) {
    // strcmp and strlen need a real string, so null is answered as not found before the loop.
    if (name == nullptr) return nullptr;
    // Visits the full declared bound of the array, so each element needs a name. Should
    // kResidentSchemaCount be raised without adding a row, the extra element would be zero-filled
    // and its null name would reach strcmp.
    for (const ResidentSchema& row : kRows) {
        // This test is also what finds the sound dictionary by its unformatted name:
        // "r_soundfdic%s" has 13 characters, one more than the suffix test below accepts.
        if (std::strcmp(row.name, name) == 0) return &row;
        // "r_soundfdic%s": the formatted names carry at most a one-letter region suffix.
        std::size_t length = std::strlen(row.name);
        // The length check comes first because length - 2 is unsigned and would wrap for a shorter
        // name. For "r_soundfdic%s", length is 13, so the first 11 characters must agree and the
        // name may have at most 12. "r_soundfdic" and "r_soundfdicj" match, while "r_soundfdicus"
        // does not. The suffix character itself is not examined, so a later row named with this
        // prefix plus one character would be hidden by slot 16.
        if (length > 2 && std::strcmp(row.name + length - 2, "%s") == 0 && std::strncmp(row.name, name, length - 2) == 0 &&
            std::strlen(name) <= length - 1)
            return &row;
    }
    // Unknown names and the empty string end here, so the result must be checked before schema()
    // is called on it.
    return nullptr;
}

// Passes descriptorCount rather than listedDescriptorCount, because the count has to describe the
// pointer beside it: "r_script" lists 11 fields but yields a null list with count 0. The values
// are given by position, so they depend on the member order of DatasheetSchema. The descriptor
// pointer refers to a static array and stays valid after the row pointer is dropped.
DatasheetSchema ResidentSchema::schema() const { return {version, recordSize, descriptors, nullptr, descriptorCount}; }

}  // namespace vireo::ds
